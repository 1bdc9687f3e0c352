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

namespace cuopr::refhost {
namespace {

using nlohmann::json;

enum class FieldKind { real, long_integer, date, text };

struct FieldSpec {
  const char* name;
  FieldKind kind;
  std::uint32_t offset;
  std::uint32_t width = 0;  // texts: the NUL text's width
};

constexpr FieldSpec text_field(const char* name, TextField f) { return {name, FieldKind::text, f.offset, f.width}; }

const std::vector<FieldSpec> kMspFields = {text_field("EMPLEADO", msp::EMPLEADO),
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
const std::vector<FieldSpec> kCmpFields = {text_field("CPTO_K", cmp::CPTO_K),
                                           text_field("CPTO_I", cmp::CPTO_I),
                                           {"AjusteSld", FieldKind::real, cmp::AjusteSld},
                                           text_field("CPTO_A", cmp::CPTO_A),
                                           {"Valor_Min", FieldKind::real, cmp::Valor_Min}};
const std::vector<FieldSpec> kCprFields = {{"F_Ini", FieldKind::date, cpr::F_Ini},
                                           {"F_Fin", FieldKind::date, cpr::F_Fin}};
const std::vector<FieldSpec> kTnmFields = {{"Divisor", FieldKind::real, tnm::Divisor},
                                           {"Factor", FieldKind::real, tnm::Factor},
                                           {"Dias_Max", FieldKind::real, tnm::Dias_Max}};

std::string type_name(const json& j) { return j.type_name(); }

double parse_amount(const json& j, const std::string& path) {
  if (j.is_number()) return j.get<double>();
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (s == "inf") return std::numeric_limits<double>::infinity();
    if (s == "-inf") return -std::numeric_limits<double>::infinity();
  }
  throw CaseError(path, "expected an amount (a number, or \"nan\", \"inf\", \"-inf\"), got " +
                            (j.is_string() ? "\"" + j.get<std::string>() + "\"" : type_name(j)));
}

// A whole number, also when written with a fraction of zero (30.0). Every LONG, and every
// bound of the range, is exact as a double.
std::int32_t parse_long(const json& j, const std::string& path) {
  if (!j.is_number()) throw CaseError(path, "expected a whole number, got " + type_name(j));
  const double v = j.get<double>();
  if (!std::isfinite(v) || v != std::trunc(v)) throw CaseError(path, "expected a whole number, got " + j.dump());
  if (v < -2147483648.0 || v > 2147483647.0) throw CaseError(path, "whole number beyond the LONG range: " + j.dump());
  return static_cast<std::int32_t>(v);
}

std::string parse_text(const json& j, const std::string& path, std::uint32_t width) {
  if (j.is_null()) return {};
  if (!j.is_string()) throw CaseError(path, "expected a text, got " + type_name(j));
  const auto& s = j.get_ref<const std::string&>();
  if (s.size() > width - 1)
    throw CaseError(path, "text of " + std::to_string(s.size()) + " bytes is longer than its field (at most " +
                              std::to_string(width - 1) + ")");
  if (s.find('\0') != std::string::npos) throw CaseError(path, "text holds a NUL character");
  return s;
}

DateBytes parse_iso_date(const std::string& s, const std::string& path) {
  DateBytes out{};
  switch (parse_date_text(s, out)) {
    case DateTextResult::valid: return out;
    case DateTextResult::malformed: throw CaseError(path, "expected a date \"YYYY-MM-DD\", got \"" + s + "\"");
    case DateTextResult::no_such_date: break;
  }
  throw CaseError(path, "\"" + s + "\" is no valid date");
}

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
      if (!j[i].is_number_integer() || j[i].get<std::int64_t>() < 0 || j[i].get<std::int64_t>() > 255)
        throw CaseError(path + "[" + std::to_string(i) + "]", "expected a byte (0 to 255)");
      out[i] = static_cast<std::uint8_t>(j[i].get<int>());
    }
    return out;
  }
  throw CaseError(path, "expected a date (\"YYYY-MM-DD\", null, \"\" or an array of 4 bytes), got " + type_name(j));
}

Bytes parse_hex(const json& j, const std::string& path, std::size_t size) {
  Bytes out(size, 0);
  if (j.is_null()) return out;
  if (!j.is_string()) throw CaseError(path, "expected a hex text, got " + type_name(j));
  const auto& s = j.get_ref<const std::string&>();
  if (s.size() % 2 != 0) throw CaseError(path, "hex text of odd length");
  if (s.size() / 2 > size)
    throw CaseError(path, "hex text of " + std::to_string(s.size() / 2) + " bytes is longer than the buffer (" +
                              std::to_string(size) + " bytes)");
  for (std::size_t i = 0; i < s.size() / 2; ++i) {
    unsigned byte = 0;
    const auto [p, ec] = std::from_chars(s.data() + 2 * i, s.data() + 2 * i + 2, byte, 16);
    if (ec != std::errc{} || p != s.data() + 2 * i + 2)
      throw CaseError(path, "\"" + s.substr(2 * i, 2) + "\" at byte " + std::to_string(i) + " is no hex byte");
    out[i] = static_cast<std::uint8_t>(byte);
  }
  return out;
}

void require_object(const json& j, const std::string& path) {
  if (!j.is_object()) throw CaseError(path, "expected an object, got " + type_name(j));
}

// A record is an object of fields (left-out fields are zero, empty or no date), null (all so),
// or a hex text of the record's raw bytes.
Bytes parse_record(const json& j, const std::string& path, const std::vector<FieldSpec>& fields, std::size_t size) {
  if (j.is_string()) return parse_hex(j, path, size);
  Bytes out(size, 0);
  if (j.is_null()) return out;
  require_object(j, path);
  const RecordBytes record{out.data(), static_cast<std::uint32_t>(out.size())};
  for (const auto& [key, value] : j.items()) {
    const std::string field_path = path + "." + key;
    const FieldSpec* field = nullptr;
    for (const auto& f : fields)
      if (key == f.name) field = &f;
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

std::string clipped(const std::string& s) { return std::string(clip(s)); }

std::optional<std::string> parse_optional_text(const json& j, const std::string& path) {
  if (j.is_null()) return std::nullopt;
  if (!j.is_string()) throw CaseError(path, "expected a text or null, got " + type_name(j));
  return j.get<std::string>();
}

LibRow parse_lib_row(const json& j, const std::string& path) {
  require_object(j, path);
  LibRow row;
  for (const auto& [key, value] : j.items()) {
    const std::string p = path + "." + key;
    if (key == "EMPLEADO")
      row.EMPLEADO = parse_text(value, p, msp::EMPLEADO.width);
    else if (key == "N_PRESTAMO")
      row.N_PRESTAMO = parse_text(value, p, msp::N_PRESTAMO.width);
    else if (key == "FECHA") {
      const DateBytes date = parse_date(value, p);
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
  static const std::pair<const char*, std::pair<std::int32_t, std::uint32_t>> kRecords[] = {
      {"MSP", {CUOPR_RECORD_MSP, CUOPR_MSP_SIZE}}, {"CMP", {CUOPR_RECORD_CMP, CUOPR_CMP_SIZE}},
      {"CPR", {CUOPR_RECORD_CPR, CUOPR_CPR_SIZE}}, {"TNM", {CUOPR_RECORD_TNM, CUOPR_TNM_SIZE}},
      {"HSL", {CUOPR_RECORD_HSL, CUOPR_HSL_SIZE}}, {"LIB", {CUOPR_RECORD_LIB, CUOPR_LIB_SIZE}},
      {"RRU", {CUOPR_RECORD_RRU, CUOPR_RRU_SIZE}}, {"TAB_N", {CUOPR_RECORD_TAB_N, CUOPR_TAB_N_SIZE}}};
  require_object(j, "record_sizes");
  std::vector<GivenRecordSize> sizes;
  for (const auto& [name, value] : j.items()) {
    const std::string path = "record_sizes." + name;
    const auto* known = std::find_if(std::begin(kRecords), std::end(kRecords),
                                     [&name = name](const auto& r) { return name == r.first; });
    if (known == std::end(kRecords)) throw CaseError(path, "no such record");
    const auto [id, full] = known->second;
    if (value.is_null()) {
      sizes.push_back({id, std::nullopt});
      continue;
    }
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > full)
      throw CaseError(path, "expected a size of 0 to " + std::to_string(full) + " bytes or null, got " + value.dump());
    sizes.push_back({id, value.get<std::uint32_t>()});
  }
  return sizes;
}

std::string hex_of(const Bytes& bytes) { return hex_text(bytes.data(), bytes.size(), HexDigits::lower); }

}  // namespace

Case parse_case(const json& j) {
  require_object(j, "");
  Case c;
  for (const auto& [key, value] : j.items()) {
    if (key == "MSP")
      c.msp = parse_record(value, key, kMspFields, CUOPR_MSP_SIZE);
    else if (key == "CMP")
      c.cmp = parse_record(value, key, kCmpFields, CUOPR_CMP_SIZE);
    else if (key == "CPR")
      c.cpr = parse_record(value, key, kCprFields, CUOPR_CPR_SIZE);
    else if (key == "TNM")
      c.tnm = parse_record(value, key, kTnmFields, CUOPR_TNM_SIZE);
    else if (key == "HSL") {
      if (value.is_null()) {
        c.salary_base.reset();
        continue;
      }
      require_object(value, key);
      for (const auto& [field, v] : value.items()) {
        if (field != "Base") throw CaseError("HSL." + field, "no such field in HSL");
        c.salary_base = parse_amount(v, "HSL.Base");
      }
    } else if (key == "variables") {
      if (value.is_null()) continue;
      require_object(value, key);
      for (const auto& [concept_code, names] : value.items()) {
        const std::string p = "variables." + concept_code;
        if (names.is_null()) continue;
        require_object(names, p);
        for (const auto& [name, v] : names.items())
          c.variables.push_back({clipped(concept_code), name, parse_optional_text(v, p + "." + name)});
      }
    } else if (key == "system_variables") {
      if (value.is_null()) continue;
      require_object(value, key);
      for (const auto& [name, v] : value.items()) {
        auto text = parse_optional_text(v, "system_variables." + name);
        if (text) c.system_variables.push_back({name, {}, std::move(text)});
      }
    } else if (key == "balances") {
      if (value.is_null()) continue;
      require_object(value, key);
      for (const auto& [concept_code, v] : value.items())
        c.balances.emplace_back(clipped(concept_code), parse_amount(v, "balances." + concept_code));
    } else if (key == "LIB") {
      if (value.is_null()) {
        c.lib.reset();
        continue;
      }
      if (!value.is_array()) throw CaseError(key, "expected an array of rows or null, got " + type_name(value));
      for (std::size_t i = 0; i < value.size(); ++i)
        c.lib->push_back(parse_lib_row(value[i], "LIB[" + std::to_string(i) + "]"));
    } else if (key == "stop_answer") {
      if (value == "go_on")
        c.stop_answer_end = false;
      else if (value == "end")
        c.stop_answer_end = true;
      else if (!value.is_null())
        throw CaseError(key, "expected \"go_on\" or \"end\", got " + value.dump());
    } else if (key == "queue_entry")
      c.queue_entry = parse_hex(value, key, CUOPR_TAB_N_SIZE);
    else if (key == "RRU")
      c.rru = parse_hex(value, key, CUOPR_RRU_SIZE);
    else if (key == "record_sizes")
      c.record_sizes = parse_record_sizes(value);
    else if (key == "name" || key == "description" || key == "comment")
      continue;
    else
      throw CaseError(key, "no such key in a case");
  }
  return c;
}

json date_json(const std::array<std::uint8_t, 4>& date) {
  if (date == std::array<std::uint8_t, 4>{0, 0, 0, 0}) return nullptr;
  if (const auto text = date_bytes_text(date)) return *text;
  return json::array({date[0], date[1], date[2], date[3]});
}

nlohmann::ordered_json outcome_json(const Outcome& o) {
  nlohmann::ordered_json out;
  auto& rows = out["rows"] = nlohmann::ordered_json::array();
  for (const auto& r : o.rows) rows.push_back({{"concept", r.concept_code}, {"amount", amount_json(r.amount)}});
  auto& entries = out["queue_entries"] = nlohmann::ordered_json::array();
  for (const auto& e : o.queue_entries) entries.push_back(hex_of(e));
  out["trace"] = o.trace;
  out["MSP"] = {{"F_Ult_Int", date_json(o.f_ult_int)}, {"Per_I", o.per_i}};
  out["calls"] = o.calls;
  out["sql"] = o.sql;
  out["stop_prompts"] = o.stop_prompts;
  out["clipboard"] = o.clipboard;
  out["ended"] = o.ended;
  if (o.refusal == CUOPR_REFUSAL_NONE)
    out["refused"] = nullptr;
  else
    out["refused"] = {{"code", o.refusal}, {"message", cuopr_host_refusal_message(o.refusal)}};
  return out;
}

}  // namespace cuopr::refhost
