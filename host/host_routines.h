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

// True when the table is one the module can call: version, size, numeric types, entries.
bool host_table_usable(const cuopr_host_api* api);

RecordBytes record_of(const cuopr_host_api& host, cuopr_record_id id);
inline MspRecord current_msp(const cuopr_host_api& h) { return {record_of(h, CUOPR_RECORD_MSP)}; }
inline CmpRecord current_cmp(const cuopr_host_api& h) { return {record_of(h, CUOPR_RECORD_CMP)}; }
inline CprRecord current_cpr(const cuopr_host_api& h) { return {record_of(h, CUOPR_RECORD_CPR)}; }
inline TnmRecord current_tnm(const cuopr_host_api& h) { return {record_of(h, CUOPR_RECORD_TNM)}; }
inline HslRecord current_hsl(const cuopr_host_api& h) { return {record_of(h, CUOPR_RECORD_HSL)}; }
inline LibRecord current_lib(const cuopr_host_api& h) { return {record_of(h, CUOPR_RECORD_LIB)}; }
inline RruRecord current_rru(const cuopr_host_api& h) { return {record_of(h, CUOPR_RECORD_RRU)}; }
inline TabNEntry tab_n_entry(const cuopr_host_api& h) { return {record_of(h, CUOPR_RECORD_TAB_N)}; }

std::string_view VARCPTGEN(const cuopr_host_api& host, std::string_view concept_code, std::string_view name,
                           std::span<char> out);
std::string_view LEERVSV(const cuopr_host_api& host, std::string_view name, std::string_view description,
                         std::string_view value_type, std::string_view default_value, std::span<char> out);
double O_SLDMSP(const cuopr_host_api& host, std::string_view loan, std::string_view concept_code);
// Writes the literal into out (cut to its size); returns the bytes written.
std::size_t FNSQLFMT(const cuopr_host_api& host, std::string_view value, std::span<char> out);
std::uint8_t O_CNSHSL(const cuopr_host_api& host);

void lib_sql(const cuopr_host_api& host, std::string_view statement);
std::uint8_t lib_next(const cuopr_host_api& host);
std::string last_error_text(const cuopr_host_api& host);
std::string lib_file_error_text(const cuopr_host_api& host);
void rru_append(const cuopr_host_api& host);
void tab_n_append(const cuopr_host_api& host);
// True when the user chose to end the program.
bool stop_prompt_ends(const cuopr_host_api& host, std::string_view message);
void clipboard_set(const cuopr_host_api& host, std::string_view text);

}  // namespace cuopr
