/*
 * Reads a case from JSON into a Case and writes the Outcome of its call as JSON. parse_case hands
 * every top-level key to its reader through kCaseKeys. The readers of MSP, CMP, CPR and TNM share
 * parse_record, which looks a field up in a table of names, kinds and offsets and writes it into
 * zeroed record bytes. The value parsers are given the path of what they read, such as
 * LIB[12].Valor, so that a CaseError names the spot. Unknown keys and fields are refused, and the
 * first error ends the reading without a Case.
 */
#include "refhost/cases/case_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "host/calendar.h"
#include "host/host_records.h"
#include "host/storage_forms.h"
#include "refhost/session/date_text.h"
#include "refhost/text/hex_text.h"
#include "refhost/text/shown_text.h"

namespace cuopr::refhost {
namespace {

using nlohmann::json;

// The kind picks both the parser of the JSON value and the writer of the record bytes in
// parse_record, so a new kind needs a branch in its switch.
enum class FieldKind { real, long_integer, date, text };

// A field of a record that a case sets by its name.
struct RecordField {
  const char* name;
  FieldKind kind;
  // Counted in bytes from the start of the record; it must be the offset of a field of this kind,
  // since the writer goes by the kind alone.
  std::uint32_t offset;
  std::uint32_t width = 0;  // texts: the NUL text's width
};

// Takes offset and width from the same TextField, so a table entry cannot pair one field's place
// with another's width.
constexpr RecordField text_field(const char* name, TextField f) { return {name, FieldKind::text, f.offset, f.width}; }

// The names are the exact keys that a case uses. Bytes of a record outside these fields can be set
// only by giving the whole record as hex text.
const std::vector<RecordField> kMspFields = {text_field("EMPLEADO", msp::EMPLEADO),
                                             text_field("N_PRESTAMO", msp::N_PRESTAMO),
                                             {"F_Prestamo", FieldKind::date, msp::F_Prestamo},
                                             {"Valor", FieldKind::real, msp::Valor},
                                             {"Valor_P", FieldKind::real, msp::Valor_P},
                                             text_field("Clase", msp::Clase),
                                             {"I", FieldKind::real, msp::I},
                                             {"Per_I", FieldKind::long_integer, msp::Per_I},
                                             {"F_Ult_Int", FieldKind::date, msp::F_Ult_Int},
                                             {"Cuota", FieldKind::real, msp::Cuota},
                                             {"Porc_Cargo", FieldKind::real, msp::Porc_Cargo},
                                             text_field("Base_Dias", msp::Base_Dias)};
const std::vector<RecordField> kCmpFields = {text_field("CPTO_K", cmp::CPTO_K),
                                             text_field("CPTO_I", cmp::CPTO_I),
                                             {"AjusteSld", FieldKind::real, cmp::AjusteSld},
                                             text_field("CPTO_A", cmp::CPTO_A),
                                             {"Valor_Min", FieldKind::real, cmp::Valor_Min}};
const std::vector<RecordField> kCprFields = {{"F_Ini", FieldKind::date, cpr::F_Ini},
                                             {"F_Fin", FieldKind::date, cpr::F_Fin}};
const std::vector<RecordField> kTnmFields = {{"Divisor", FieldKind::real, tnm::Divisor},
                                             {"Factor", FieldKind::real, tnm::Factor},
                                             {"Dias_Max", FieldKind::real, tnm::Dias_Max}};

std::string type_name(const json& j) { return j.type_name(); }

// JSON has no numbers for NaN and the infinities, so three exact, lower-case strings stand for
// them. Any other string is refused, even one that spells a number, such as "12.5".
double parse_amount(const json& j, const std::string& path) {
  if (j.is_number()) return j.get<double>();
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (s == "inf") return std::numeric_limits<double>::infinity();
    if (s == "-inf") return -std::numeric_limits<double>::infinity();
  }
  throw CaseError(path, "expected an amount (a number, or \"nan\", \"inf\", \"-inf\"), got " +
                            (j.is_string() ? quoted_text(j.get_ref<const std::string&>()) : type_name(j)));
}

// A whole number, also when written with a fraction of zero (30.0). Every LONG, and every
// bound of the range, is exact as a double.
std::int32_t parse_long(const json& j, const std::string& path) {
  if (!j.is_number()) throw CaseError(path, "expected a whole number, got " + type_name(j));
  const double v = j.get<double>();
  // The finite test is needed beside the truncation test: an infinity equals its own truncation
  // and would pass as whole.
  if (!std::isfinite(v) || v != std::trunc(v)) throw CaseError(path, "expected a whole number, got " + j.dump());
  // Checked before the cast, because converting a double outside the range of the integer is
  // undefined in C++. 2147483647 passes, 2147483648 is refused.
  if (v < -2147483648.0 || v > 2147483647.0) throw CaseError(path, "whole number beyond the LONG range: " + j.dump());
  return static_cast<std::int32_t>(v);
}

// A value as a message shows it: a string quoted, anything else as JSON; cut when long.
std::string shown_json(const json& j) {
  return j.is_string() ? quoted_text(j.get_ref<const std::string&>()) : shown_message(j.dump(), kShownBytes);
}

// A text: a string, or {"hex": "..."} for bytes that are no UTF-8, as the outcomes write them.
std::string read_text(const json& j, const std::string& path, const char* or_else = "") {
  auto text = text_of_json(j);
  if (!text)
    throw CaseError(path, std::string("expected a text (a string, or {\"hex\": \"...\"} for bytes that are no UTF-8)") +
                              or_else + ", got " + (j.is_object() ? "an object of other keys" : type_name(j)));
  return std::move(*text);
}

// Reads a text for a field of fixed width; null gives an empty text. The length is counted in
// bytes, not characters, so a letter that takes two bytes in UTF-8 counts twice.
std::string parse_text(const json& j, const std::string& path, std::uint32_t width) {
  if (j.is_null()) return {};
  const std::string s = read_text(j, path);
  // One byte of the width is kept for the closing NUL: a field of width 11 takes at most 10 bytes.
  // A longer text is refused, not cut.
  if (s.size() > width - 1)
    throw CaseError(path, "text of " + std::to_string(s.size()) + " bytes is longer than its field (at most " +
                              std::to_string(width - 1) + ")");
  // In a NUL-terminated field an inner NUL would end the text early, and the rest would be lost to
  // its readers.
  if (s.find('\0') != std::string::npos) throw CaseError(path, "text holds a NUL character");
  return s;
}

// Only a valid date returns; the two kinds of failure differ in their message, so that a wrong
// format is told apart from a day that does not exist.
DateBytes parse_iso_date(const std::string& s, const std::string& path) {
  DateBytes out{};
  switch (parse_date_text(s, out)) {
    case DateTextResult::valid: return out;
    case DateTextResult::malformed: throw CaseError(path, "expected a date \"YYYY-MM-DD\", got " + quoted_text(s));
    case DateTextResult::no_such_date: break;
  }
  throw CaseError(path, quoted_text(s) + " is no valid date");
}

// No date is four zero bytes, from null or an empty string. The array form takes the bytes as they
// are, without a check that they form a date, so a case can also put an invalid date into a
// record.
DateBytes parse_date(const json& j, const std::string& path) {
  if (j.is_null()) return {0, 0, 0, 0};
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s.empty()) return {0, 0, 0, 0};
    return parse_iso_date(s, path);
  }
  if (j.is_array()) {
    if (j.size() != 4) throw CaseError(path, "a date's byte array holds 4 bytes, not " + std::to_string(j.size()));
    DateBytes out{};
    for (std::size_t i = 0; i < 4; ++i) {
      // Requires an integer, so 5.0 is refused. The range is tested on 64 bits before the
      // narrowing below; otherwise 256 would be stored as 0.
      if (!j[i].is_number_integer() || j[i].get<std::int64_t>() < 0 || j[i].get<std::int64_t>() > 255)
        throw CaseError(path + "[" + std::to_string(i) + "]", "expected a byte (0 to 255)");
      out[i] = static_cast<std::uint8_t>(j[i].get<int>());
    }
    return out;
  }
  throw CaseError(path, "expected a date (\"YYYY-MM-DD\", null, \"\" or an array of 4 bytes), got " + type_name(j));
}

// Always gives exactly `size` bytes. A shorter text fills the front and leaves the rest zero:
// "0102" for a size of 4 gives 01 02 00 00. A longer one is refused.
Bytes parse_hex(const json& j, const std::string& path, std::size_t size) {
  Bytes out(size, 0);
  if (j.is_null()) return out;
  if (!j.is_string()) throw CaseError(path, "expected a hex text, got " + type_name(j));
  const auto& s = j.get_ref<const std::string&>();
  if (s.size() % 2 != 0) throw CaseError(path, "hex text of odd length");
  if (s.size() / 2 > size)
    throw CaseError(path, "hex text of " + std::to_string(s.size() / 2) + " bytes is longer than the buffer (" +
                              std::to_string(size) + " bytes)");
  // Receives the index of the first pair that is no hex byte, counted from 0; the pair starts at
  // character twice that index. For "01zz" it is 1, and the message shows "zz".
  std::size_t bad = 0;
  const auto bytes = bytes_of_hex(s, &bad);
  if (!bytes)
    throw CaseError(path, quoted_text(s.substr(2 * bad, 2)) + " at byte " + std::to_string(bad) + " is no hex byte");
  std::copy(bytes->begin(), bytes->end(), out.begin());
  return out;
}

void require_object(const json& j, const std::string& path) {
  if (!j.is_object()) throw CaseError(path, "expected an object, got " + type_name(j));
}

// A record is an object of fields (left-out fields are zero, empty or no date), null (all so),
// or a hex text of the record's raw bytes.
Bytes parse_record(const json& j, const std::string& path, const std::vector<RecordField>& fields, std::size_t size) {
  if (j.is_string()) return parse_hex(j, path, size);
  Bytes out(size, 0);
  if (j.is_null()) return out;
  require_object(j, path);
  // A view onto `out`, not a copy: the writes below land in the bytes that are returned.
  const RecordBytes record{out.data(), static_cast<std::uint32_t>(out.size())};
  for (const auto& [key, value] : j.items()) {
    const std::string field_path = path + "." + key;
    const RecordField* field = nullptr;
    for (const auto& f : fields)
      if (key == f.name) field = &f;
    // Refused rather than passed over, because a misspelt field would otherwise stay zero
    // unnoticed and the case would test something else.
    if (field == nullptr) throw CaseError(field_path, "no such field in " + path);
    switch (field->kind) {
      case FieldKind::real: write_real(record, field->offset, parse_amount(value, field_path)); break;
      case FieldKind::long_integer: write_long(record, field->offset, parse_long(value, field_path)); break;
      case FieldKind::date: write_date_bytes(record, field->offset, parse_date(value, field_path)); break;
      case FieldKind::text:
        write_nul_text(record, field->offset, field->width, parse_text(value, field_path, field->width));
        break;
    }
  }
  return out;
}

// Concept codes are stored in the form that clip gives them. CaseAnswers compares them for
// equality, so a code is found only when it is asked for in that form.
std::string clipped(const std::string& s) { return std::string(clip(s)); }

// Keeps null apart from an empty text, and unlike parse_text sets no limit on length and lets a
// NUL through, as these values go into no fixed field here.
std::optional<std::string> parse_optional_text(const json& j, const std::string& path) {
  if (j.is_null()) return std::nullopt;
  return read_text(j, path, " or null");
}

// Reads one movement; fields left out keep the defaults of LibRow. EMPLEADO and N_PRESTAMO are
// held to the widths of MSP, whose values lib_execute compares them with.
LibRow parse_lib_row(const json& j, const std::string& path) {
  require_object(j, path);
  LibRow row;
  // One path for the row's fields, its room reused: a case of 100,000 movements names 600,000.
  std::string p = path + ".";
  const std::size_t field_at = p.size();
  for (const auto& [key, value] : j.items()) {
    // Cuts the path back to the row's prefix and its dot, dropping the name of the field before.
    p.resize(field_at);
    p += key;
    if (key == "EMPLEADO")
      row.EMPLEADO = parse_text(value, p, msp::EMPLEADO.width);
    else if (key == "N_PRESTAMO")
      row.N_PRESTAMO = parse_text(value, p, msp::N_PRESTAMO.width);
    else if (key == "FECHA") {
      const DateBytes date = parse_date(value, p);
      // Four zero bytes leave FECHA without a value, which is the null date. Other bytes must have
      // a date text, since a row keeps its date as text; the dates of the records keep whatever
      // bytes they are given.
      if (date != DateBytes{0, 0, 0, 0}) {
        row.FECHA = date_bytes_text(date);
        if (!row.FECHA) throw CaseError(p, "bytes form no date; a movement's date is a date or null");
      }
    } else if (key == "Valor")
      row.Valor = parse_amount(value, p);
    else if (key == "Abono")
      row.Abono = parse_amount(value, p);
    else if (key == "Marca")
      row.Marca = parse_text(value, p, lib::Marca.width);
    else
      throw CaseError(p, "no such field in LIB");
  }
  return row;
}

// "record_sizes": {"MSP": 170, "RRU": null}: each a size below the host's own, or null for
// no buffer at all.
std::vector<GivenRecordSize> parse_record_sizes(const json& j) {
  // Maps a record's name in the case to its id and to the full size that limits the given one.
  static const std::pair<const char*, std::pair<std::int32_t, std::uint32_t>> kRecords[] = {
      {"MSP", {CUOPR_RECORD_MSP, CUOPR_MSP_SIZE}}, {"CMP", {CUOPR_RECORD_CMP, CUOPR_CMP_SIZE}},
      {"CPR", {CUOPR_RECORD_CPR, CUOPR_CPR_SIZE}}, {"TNM", {CUOPR_RECORD_TNM, CUOPR_TNM_SIZE}},
      {"HSL", {CUOPR_RECORD_HSL, CUOPR_HSL_SIZE}}, {"LIB", {CUOPR_RECORD_LIB, CUOPR_LIB_SIZE}},
      {"RRU", {CUOPR_RECORD_RRU, CUOPR_RRU_SIZE}}, {"TAB_N", {CUOPR_RECORD_TAB_N, CUOPR_TAB_N_SIZE}}};
  require_object(j, "record_sizes");
  std::vector<GivenRecordSize> sizes;
  for (const auto& [name, value] : j.items()) {
    const std::string path = "record_sizes." + name;
    // The capture makes a reference of its own because C++17 lets no lambda capture a structured
    // binding directly.
    const auto* known = std::find_if(std::begin(kRecords), std::end(kRecords),
                                     [&name = name](const auto& r) { return name == r.first; });
    if (known == std::end(kRecords)) throw CaseError(path, "no such record");
    const auto [id, full] = known->second;
    // Null, for no buffer, is kept as an entry without a size, which differs from a size of 0 and
    // from a record that is not listed.
    if (value.is_null()) {
      sizes.push_back({id, std::nullopt});
      continue;
    }
    // The full size itself is allowed. The comparison is made on 64 bits before the size is
    // narrowed to 32, where 4294967466 would turn into 170 and pass. Negative numbers and
    // fractions fail the first test.
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > full)
      throw CaseError(path,
                      "expected a size of 0 to " + std::to_string(full) + " bytes or null, got " + shown_json(value));
    sizes.push_back({id, value.get<std::uint32_t>()});
  }
  return sizes;
}

std::string hex_of(const Bytes& bytes) { return hex_text(bytes.data(), bytes.size(), HexDigits::lower); }

// The keys of a case, each with what reads its value into the case.
struct CaseKey {
  const char* key;
  void (*read)(const json& value, const std::string& key, Case& c);
};

// Null takes the salary away, so that the lookup answers with no value. An empty object leaves the
// salary that the Case started with.
void read_salary_record(const json& value, const std::string& key, Case& c) {
  if (value.is_null()) {
    c.salary_base.reset();
    return;
  }
  require_object(value, key);
  for (const auto& [field, v] : value.items()) {
    if (field != "Base") throw CaseError("HSL." + field, "no such field in HSL");
    c.salary_base = parse_amount(v, "HSL.Base");
  }
}

// Reads an object of concepts, each an object of names and values. A null concept adds nothing,
// while a null value is still stored as an entry, which CaseAnswers answers with an empty text.
void read_variables(const json& value, const std::string& key, Case& c) {
  if (value.is_null()) return;
  require_object(value, key);
  for (const auto& [concept_code, names] : value.items()) {
    const std::string p = "variables." + concept_code;
    if (names.is_null()) continue;
    require_object(names, p);
    for (const auto& [name, v] : names.items())
      c.variables.push_back({clipped(concept_code), name, parse_optional_text(v, p + "." + name)});
  }
}

void read_system_variables(const json& value, const std::string& key, Case& c) {
  if (value.is_null()) return;
  require_object(value, key);
  for (const auto& [name, v] : value.items()) {
    auto text = parse_optional_text(v, "system_variables." + name);
    // A null value is dropped, so it is the same as a variable not listed. The empty middle member
    // is the variable name, which has no use here because the key already holds it.
    if (text) c.system_variables.push_back({name, {}, std::move(text)});
  }
}

void read_balances(const json& value, const std::string& key, Case& c) {
  if (value.is_null()) return;
  require_object(value, key);
  for (const auto& [concept_code, v] : value.items())
    c.balances.emplace_back(clipped(concept_code), parse_amount(v, "balances." + concept_code));
}

// Null means that the table does not exist, and statements on it fail; an empty array means a
// table without rows. The rows are appended in the order of the case, which CaseAnswers keeps
// among rows of one date.
void read_lib(const json& value, const std::string& key, Case& c) {
  if (value.is_null()) {
    c.lib.reset();
    return;
  }
  if (!value.is_array()) throw CaseError(key, "expected an array of rows or null, got " + type_name(value));
  c.lib->reserve(value.size());
  std::string path = "LIB[";
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Keeps the four characters "LIB[" and writes the index anew, so row 12 is named LIB[12].
    path.resize(4);
    path += std::to_string(i);
    path += ']';
    c.lib->push_back(parse_lib_row(value[i], path));
  }
}

// Null leaves the answer that the Case started with.
void read_stop_answer(const json& value, const std::string& key, Case& c) {
  if (value == "go_on")
    c.stop_answer_end = false;
  else if (value == "end")
    c.stop_answer_end = true;
  else if (!value.is_null())
    throw CaseError(key, "expected \"go_on\" or \"end\", got " + shown_json(value));
}

// Lets a case carry notes for its readers: the keys are known, so parse_case accepts them, but
// their values may be of any type and are ignored.
void read_nothing(const json&, const std::string&, Case&) {}

// Each reader writes its own part of the Case and reads none of the others, so the order of the
// keys does not matter. A new key needs an entry here, or parse_case refuses it.
const CaseKey kCaseKeys[] = {
    {"MSP",
     [](const json& v, const std::string& k, Case& c) { c.msp = parse_record(v, k, kMspFields, CUOPR_MSP_SIZE); }},
    {"CMP",
     [](const json& v, const std::string& k, Case& c) { c.cmp = parse_record(v, k, kCmpFields, CUOPR_CMP_SIZE); }},
    {"CPR",
     [](const json& v, const std::string& k, Case& c) { c.cpr = parse_record(v, k, kCprFields, CUOPR_CPR_SIZE); }},
    {"TNM",
     [](const json& v, const std::string& k, Case& c) { c.tnm = parse_record(v, k, kTnmFields, CUOPR_TNM_SIZE); }},
    {"HSL", read_salary_record},
    {"variables", read_variables},
    {"system_variables", read_system_variables},
    {"balances", read_balances},
    {"LIB", read_lib},
    {"stop_answer", read_stop_answer},
    {"queue_entry",
     [](const json& v, const std::string& k, Case& c) { c.queue_entry = parse_hex(v, k, CUOPR_TAB_N_SIZE); }},
    {"RRU", [](const json& v, const std::string& k, Case& c) { c.rru = parse_hex(v, k, CUOPR_RRU_SIZE); }},
    {"record_sizes", [](const json& v, const std::string&, Case& c) { c.record_sizes = parse_record_sizes(v); }},
    {"name", read_nothing},
    {"description", read_nothing},
    {"comment", read_nothing},
};

}  // namespace

// Keys left out keep what a new Case holds. Because errors are thrown, a caller gets either a
// fully read case or none.
Case parse_case(const json& j) {
  require_object(j, "");
  Case c;
  for (const auto& item : j.items()) {
    const std::string& key = item.key();
    const auto known =
        std::find_if(std::begin(kCaseKeys), std::end(kCaseKeys), [&key](const CaseKey& k) { return key == k.key; });
    if (known == std::end(kCaseKeys)) throw CaseError(key, "no such key in a case");
    known->read(item.value(), key, c);
  }
  return c;
}

// Writes a date in the forms that parse_date reads: null for four zero bytes, a text for a real
// date, and the raw bytes for anything else, so that an invalid date in a record stays visible in
// the outcome.
json date_json(const std::array<std::uint8_t, 4>& date) {
  if (date == std::array<std::uint8_t, 4>{0, 0, 0, 0}) return nullptr;
  if (const auto text = date_bytes_text(date)) return *text;
  return json::array({date[0], date[1], date[2], date[3]});
}

// The ordered JSON type keeps keys in the order they are added, so the order of the statements
// below is the order of the output.
nlohmann::ordered_json outcome_json(const Outcome& o) {
  nlohmann::ordered_json out;
  // The reference is good only until the next key is added to `out`, which may move its elements.
  // The rows are therefore filled before "queue_entries" is made.
  auto& rows = out["rows"] = nlohmann::ordered_json::array();
  for (const auto& r : o.rows) rows.push_back({{"concept", r.concept_code}, {"amount", amount_json(r.amount)}});
  auto& entries = out["queue_entries"] = nlohmann::ordered_json::array();
  for (const auto& e : o.recorded.queue) entries.push_back(hex_of(e));
  out["trace"] = o.recorded.trace;
  out["MSP"] = {{"F_Ult_Int", date_json(o.f_ult_int)}, {"Per_I", o.per_i}};
  out["calls"] = o.recorded.calls;
  out["sql"] = o.recorded.sql;
  out["stop_prompts"] = o.recorded.stop_prompts;
  out["clipboard"] = o.recorded.clipboard;
  out["ended"] = o.recorded.ended;
  // The key is present in both cases: null for a call that ran, otherwise the code with its
  // message.
  if (o.refusal == CUOPR_REFUSAL_NONE)
    out["refused"] = nullptr;
  else
    out["refused"] = {{"code", o.refusal}, {"message", cuopr_host_refusal_message(o.refusal)}};
  return out;
}

}  // namespace cuopr::refhost
