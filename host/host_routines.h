// The module's side of the host table: record look-ups for the calling thread and the
// routines of the host routine library, in the module's own types. Each text result is cut
// to the space the caller offers, which is the width of the field that stores it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cuopr/host_api.h"
#include "host/host_records.h"

namespace cuopr {

inline RecordBytes record_of(const cuopr_host_api& host, cuopr_record_id id) {
  std::uint32_t size = 0;
  std::uint8_t* data = host.record(host.context, id, &size);
  return {data, data != nullptr ? size : 0u};
}
inline MspRecord current_msp(const cuopr_host_api& h) { return {record_of(h, CUOPR_RECORD_MSP)}; }
inline CmpRecord current_cmp(const cuopr_host_api& h) { return {record_of(h, CUOPR_RECORD_CMP)}; }
inline CprRecord current_cpr(const cuopr_host_api& h) { return {record_of(h, CUOPR_RECORD_CPR)}; }
inline TnmRecord current_tnm(const cuopr_host_api& h) { return {record_of(h, CUOPR_RECORD_TNM)}; }
inline HslRecord current_hsl(const cuopr_host_api& h) { return {record_of(h, CUOPR_RECORD_HSL)}; }
inline LibRecord current_lib(const cuopr_host_api& h) { return {record_of(h, CUOPR_RECORD_LIB)}; }
inline RruRecord current_rru(const cuopr_host_api& h) { return {record_of(h, CUOPR_RECORD_RRU)}; }
inline TabNEntry tab_n_entry(const cuopr_host_api& h) { return {record_of(h, CUOPR_RECORD_TAB_N)}; }

inline cuopr_text as_text(std::string_view s) { return {s.data(), static_cast<std::uint32_t>(s.size())}; }

// What an answer of full_length fits into out, which is at most a field's width.
inline std::string_view answered(std::span<char> out, std::uint32_t full_length) {
  return {out.data(), full_length < out.size() ? full_length : out.size()};
}
inline std::uint32_t capacity_of(std::span<char> out) {
  return out.size() < UINT32_MAX ? static_cast<std::uint32_t>(out.size()) : UINT32_MAX;
}

inline std::string_view VARCPTGEN(const cuopr_host_api& host, std::string_view concept_code, std::string_view name,
                                  std::span<char> out) {
  static constexpr cuopr_text no{"No", 2};
  const cuopr_text c = as_text(concept_code), n = as_text(name);
  return answered(out, host.varcptgen(host.context, &c, &no, &no, &n, out.data(), capacity_of(out)));
}

std::string_view LEERVSV(const cuopr_host_api& host, std::string_view name, std::string_view description,
                         std::string_view value_type, std::string_view default_value, std::span<char> out);

inline double O_SLDMSP(const cuopr_host_api& host, std::string_view loan, std::string_view concept_code) {
  const cuopr_text l = as_text(loan), c = as_text(concept_code);
  double balance = 0.0;
  host.o_sldmsp(host.context, &l, &c, &balance);
  return balance;
}

// Writes the literal into out (cut to its size); returns the bytes written.
inline std::size_t FNSQLFMT(const cuopr_host_api& host, std::string_view value, std::span<char> out) {
  const cuopr_text v = as_text(value);
  return answered(out, host.fnsqlfmt(host.context, &v, out.data(), capacity_of(out))).size();
}

inline std::uint8_t O_CNSHSL(const cuopr_host_api& host) { return host.o_cnshsl(host.context); }

inline void lib_sql(const cuopr_host_api& host, std::string_view statement) {
  const cuopr_text s = as_text(statement);
  host.lib_sql(host.context, &s);
}

inline std::uint8_t lib_next(const cuopr_host_api& host) { return host.lib_next(host.context); }
inline bool last_error_set(const cuopr_host_api& host) { return host.last_error(host.context, nullptr, 0) != 0; }
std::string last_error_text(const cuopr_host_api& host);
std::string lib_file_error_text(const cuopr_host_api& host);
inline void rru_append(const cuopr_host_api& host) { host.rru_append(host.context); }
inline void tab_n_append(const cuopr_host_api& host) { host.tab_n_append(host.context); }
// True when the user chose to end the program.
bool stop_prompt_ends(const cuopr_host_api& host, std::string_view message);
void clipboard_set(const cuopr_host_api& host, std::string_view text);

}  // namespace cuopr
