#include "host/host_routines.h"

#include <algorithm>

namespace cuopr {
namespace {

cuopr_text as_text(std::string_view s) { return {s.data(), static_cast<std::uint32_t>(s.size())}; }

std::uint32_t capacity_of(std::span<char> out) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(out.size(), UINT32_MAX));
}

std::string_view answered(std::span<char> out, std::uint32_t full_length) {
  return {out.data(), std::min<std::size_t>(full_length, out.size())};
}

template <typename Reader>
std::string read_whole_text(const cuopr_host_api& host, Reader reader) {
  const std::uint32_t length = reader(host.context, nullptr, 0);
  std::string text(length, '\0');
  const std::uint32_t again = reader(host.context, text.data(), length);
  text.resize(std::min(length, again));
  return text;
}

constexpr std::string_view kNo = "No";

}  // namespace

bool host_table_usable(const cuopr_host_api* api) {
  return api != nullptr && api->version >= 1 && api->size >= sizeof(cuopr_host_api) &&
         api->real_size == sizeof(double) && api->long_size == sizeof(std::int32_t) && api->record && api->varcptgen &&
         api->leervsv && api->o_sldmsp && api->fnsqlfmt && api->o_cnshsl && api->lib_sql && api->lib_next &&
         api->last_error && api->lib_file_error && api->rru_append && api->tab_n_append && api->stop_prompt &&
         api->clipboard_set;
}

RecordBytes record_of(const cuopr_host_api& host, cuopr_record_id id) {
  std::uint32_t size = 0;
  std::uint8_t* data = host.record(host.context, id, &size);
  return data ? RecordBytes{data, size} : RecordBytes{};
}

std::string_view VARCPTGEN(const cuopr_host_api& host, std::string_view concept_code, std::string_view name,
                           std::span<char> out) {
  const cuopr_text c = as_text(concept_code), no = as_text(kNo), n = as_text(name);
  return answered(out, host.varcptgen(host.context, &c, &no, &no, &n, out.data(), capacity_of(out)));
}

std::string_view LEERVSV(const cuopr_host_api& host, std::string_view name, std::string_view description,
                         std::string_view value_type, std::string_view default_value, std::span<char> out) {
  const cuopr_text n = as_text(name), d = as_text(description), t = as_text(value_type), v = as_text(default_value),
                   empty = as_text({});
  return answered(out, host.leervsv(host.context, &n, &d, &t, &v, &empty, &empty, out.data(), capacity_of(out)));
}

double O_SLDMSP(const cuopr_host_api& host, std::string_view loan, std::string_view concept_code) {
  const cuopr_text l = as_text(loan), c = as_text(concept_code);
  double balance = 0.0;
  host.o_sldmsp(host.context, &l, &c, &balance);
  return balance;
}

std::size_t FNSQLFMT(const cuopr_host_api& host, std::string_view value, std::span<char> out) {
  const cuopr_text v = as_text(value);
  return answered(out, host.fnsqlfmt(host.context, &v, out.data(), capacity_of(out))).size();
}

std::uint8_t O_CNSHSL(const cuopr_host_api& host) { return host.o_cnshsl(host.context); }

void lib_sql(const cuopr_host_api& host, std::string_view statement) {
  const cuopr_text s = as_text(statement);
  host.lib_sql(host.context, &s);
}

std::uint8_t lib_next(const cuopr_host_api& host) { return host.lib_next(host.context); }

std::string last_error_text(const cuopr_host_api& host) { return read_whole_text(host, host.last_error); }

std::string lib_file_error_text(const cuopr_host_api& host) { return read_whole_text(host, host.lib_file_error); }

void rru_append(const cuopr_host_api& host) { host.rru_append(host.context); }

void tab_n_append(const cuopr_host_api& host) { host.tab_n_append(host.context); }

bool stop_prompt_ends(const cuopr_host_api& host, std::string_view message) {
  const cuopr_text m = as_text(message);
  return host.stop_prompt(host.context, &m) == CUOPR_STOP_END;
}

void clipboard_set(const cuopr_host_api& host, std::string_view text) {
  const cuopr_text t = as_text(text);
  host.clipboard_set(host.context, &t);
}

}  // namespace cuopr
