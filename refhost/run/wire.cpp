/*
 * Turns loan results and stop prompts into bytes and back, for the pipes between the workers and
 * the parent. Encoder and decoder go through the fields in the same order with the same widths and
 * no field names, so a change to one needs the same change in the other. Frames put a kind and a
 * length before each payload, by which the receiver finds its end in a stream that arrives in
 * pieces. Numbers travel in the machine's own byte order, as both ends run on one machine.
 */
#include "refhost/run/wire.h"

#include <cstring>
#include <stdexcept>

#include "refhost/session/note_names.h"

namespace cuopr::refhost {
namespace {

class Writer {
public:
  // The argument's type sets how many bytes are written, so sizes and flags are cast to a fixed
  // width that the reader names as well.
  template <typename T>
  void number(T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
  }
  // The length goes first and nothing ends the text: "abc" takes 7 bytes, four for the length 3
  // and three characters.
  void text(std::string_view s) {
    number(static_cast<std::uint32_t>(s.size()));
    out.append(s);
  }
  std::string out;
};

// Eats the message from the front. It holds only a view, so the payload must outlive it.
class Reader {
public:
  explicit Reader(std::string_view in) : in_(in) {}
  template <typename T>
  T number() {
    T value;
    // Copied rather than read through a cast pointer, since a number may lie at any offset after a
    // text.
    std::memcpy(&value, take(sizeof(T)).data(), sizeof(T));
    return value;
  }
  std::string text() { return std::string(take(number<std::uint32_t>())); }
  std::string_view name() { return note_name(take(number<std::uint32_t>())); }
  // Bytes left over mean that the two sides disagree on the layout.
  void finish() const {
    if (!in_.empty()) throw std::runtime_error("worker message longer than its contents");
  }

private:
  // Each read goes through here, so a length or a number that reaches past the end throws instead
  // of reading beyond the message.
  std::string_view take(std::size_t n) {
    if (in_.size() < n) throw std::runtime_error("worker message cut short");
    const std::string_view piece = in_.substr(0, n);
    in_.remove_prefix(n);
    return piece;
  }
  std::string_view in_;
};

// One byte of kind and four of length: 5.
constexpr std::size_t kHeader = 1 + sizeof(std::uint32_t);

}  // namespace

void append_frame(std::string& out, FrameKind kind, std::string_view payload) {
  out.push_back(static_cast<char>(kind));
  const auto size = static_cast<std::uint32_t>(payload.size());
  char bytes[sizeof size];
  std::memcpy(bytes, &size, sizeof size);
  out.append(bytes, sizeof size);
  out.append(payload);
}

// Leaves used as it was when the frame is not all there yet. With 12 bytes in the buffer and a
// first payload of 3, the first call moves used from 0 to 8; the second finds 4 bytes, less than a
// header, and gives nothing. The payload is a view into the buffer, valid until that changes.
std::optional<Frame> next_frame(std::string_view buffer, std::size_t& used) {
  const std::string_view rest = buffer.substr(used);
  if (rest.size() < kHeader) return std::nullopt;
  std::uint32_t size = 0;
  std::memcpy(&size, rest.data() + 1, sizeof size);
  if (rest.size() - kHeader < size) return std::nullopt;
  used += kHeader + size;
  return Frame{static_cast<FrameKind>(rest[0]), rest.substr(kHeader, size)};
}

std::string encode_result(std::size_t loan, const LoanResult& r) {
  Writer w;
  w.number(static_cast<std::uint64_t>(loan));
  w.number(static_cast<std::uint32_t>(r.rows.size()));
  for (const auto& row : r.rows) {
    w.text(row.concept_code);
    w.number(row.amount);
  }
  // No count goes before these bytes: the reader fills as many as its own field has.
  for (const auto byte : r.f_ult_int) w.number(byte);
  w.number(r.per_i);
  w.number(static_cast<std::uint8_t>(r.msp_filled));
  w.number(static_cast<std::uint8_t>(r.balance.has_value()));
  // Written even when there is no balance, as 0.0, so that the layout stays the same; the flag
  // before it tells the two cases apart.
  w.number(r.balance.value_or(0.0));
  w.number(r.salary_base);
  w.number(static_cast<std::uint32_t>(r.clipboard.size()));
  for (const auto& t : r.clipboard) w.text(t);
  w.number(static_cast<std::uint32_t>(r.trace.size()));
  for (const auto& t : r.trace) w.text(t);
  w.number(r.unreadable_notes);
  w.number(static_cast<std::uint32_t>(r.notes.size()));
  for (const auto& n : r.notes) {
    w.text(n.step);
    w.text(n.name);
    w.text(n.concept_code);
    w.number(n.item);
    w.number(n.kind);
    w.number(n.whole);
    w.number(n.real);
    w.text(n.text);
    w.number(static_cast<std::uint8_t>(n.by_host));
  }
  w.number(static_cast<std::uint32_t>(r.products.size()));
  for (const auto& p : r.products) w.text(p);
  // A member is not moved by a plain return; without std::move the whole message would be copied.
  return std::move(w.out);
}

LoanResult decode_result(std::string_view payload, std::size_t& loan) {
  Reader in(payload);
  LoanResult r;
  loan = static_cast<std::size_t>(in.number<std::uint64_t>());
  r.rows.resize(in.number<std::uint32_t>());
  for (auto& row : r.rows) {
    row.concept_code = in.text();
    row.amount = in.number<double>();
  }
  for (auto& byte : r.f_ult_int) byte = in.number<std::uint8_t>();
  // The types named here must match those of the fields that encode_result wrote, or everything
  // after them is read from the wrong place.
  r.per_i = in.number<std::int32_t>();
  r.msp_filled = in.number<std::uint8_t>() != 0;
  const bool has_balance = in.number<std::uint8_t>() != 0;
  const double balance = in.number<double>();
  // A loan without a balance stays without one, rather than getting a balance of zero.
  if (has_balance) r.balance = balance;
  r.salary_base = in.number<double>();
  r.clipboard.resize(in.number<std::uint32_t>());
  for (auto& t : r.clipboard) t = in.text();
  r.trace.resize(in.number<std::uint32_t>());
  for (auto& t : r.trace) t = in.text();
  r.unreadable_notes = in.number<std::uint32_t>();
  r.notes.resize(in.number<std::uint32_t>());
  for (auto& n : r.notes) {
    n.step = in.name();
    n.name = in.name();
    n.concept_code = in.name();
    n.item = in.number<std::int32_t>();
    n.kind = in.number<std::int32_t>();
    n.whole = in.number<std::int32_t>();
    n.real = in.number<double>();
    n.text = in.text();
    n.by_host = in.number<std::uint8_t>() != 0;
  }
  r.products.resize(in.number<std::uint32_t>());
  for (auto& p : r.products) p = in.text();
  in.finish();
  return r;
}

std::string encode_question(std::size_t loan, std::string_view message) {
  Writer w;
  w.number(static_cast<std::uint64_t>(loan));
  w.text(message);
  return std::move(w.out);
}

// Sets loan as well as returning the message, in the order that encode_question wrote them.
std::string decode_question(std::string_view payload, std::size_t& loan) {
  Reader in(payload);
  loan = static_cast<std::size_t>(in.number<std::uint64_t>());
  std::string message = in.text();
  in.finish();
  return message;
}

}  // namespace cuopr::refhost
