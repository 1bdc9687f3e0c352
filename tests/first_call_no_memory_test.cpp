// The working state of a call cannot be allocated: on a process's first call the module has
// no block of an earlier call to reuse, so that call asks the heap and finds nothing. It must
// be refused as CUOPR_REFUSED_NO_MEMORY, told to `refused`, and leave everything as it was:
// no row, no trace, no routine called, no byte of the records changed. The next call, with
// memory again, runs. A program of its own, since it replaces the process's operator new
// (which the module, loaded by dlopen, takes from the program: ENABLE_EXPORTS).
#include <dlfcn.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cuopr/host_api.h"

namespace {

// Constant-initialised, so an allocation made before `main` already finds the flag false and is
// served. `main` sets it to true for the first call alone.
std::atomic<bool> heap_empty{false};
std::atomic<int> refused_allocations{0};

// Each refusal is counted before the throw, so `main` can tell that the call really reached this
// heap. A null from `malloc` also ends in `bad_alloc`, since `operator new` may not return null,
// but that one is not counted.
void* allocate(std::size_t size) {
  if (heap_empty.load()) {
    ++refused_allocations;
    throw std::bad_alloc();
  }
  // `malloc(0)` may return null, which would pass here for a lack of memory; a request for 0 bytes
  // therefore asks for 1.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// What `allocate` hands out comes from `malloc`, so every form of delete must end in `free`. None
// looks at `heap_empty`: blocks can still be given back while new ones are refused.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// The host's whole state, reached through the table's context pointer. All of it is held by value
// in fixed arrays, so a plain copy is a full snapshot of the records and the callbacks need no
// heap.
struct Host {
  std::array<std::uint8_t, CUOPR_MSP_SIZE> msp{};
  std::array<std::uint8_t, CUOPR_CMP_SIZE> cmp{};
  std::array<std::uint8_t, CUOPR_CPR_SIZE> cpr{};
  std::array<std::uint8_t, CUOPR_TNM_SIZE> tnm{};
  std::array<std::uint8_t, CUOPR_HSL_SIZE> hsl{};
  std::array<std::uint8_t, CUOPR_LIB_SIZE> lib{};
  std::array<std::uint8_t, CUOPR_RRU_SIZE> rru{};
  std::array<std::uint8_t, CUOPR_TAB_N_SIZE> entry{};
  int routines_called = 0;  // every entry but `record` and `refused`
  int rows = 0;
  double last_amount = 0.0;
  int refusals_told = 0;
  std::int32_t told_code = 0;
  char told_message[256] = {};
};

Host& of(void* context) { return *static_cast<Host*>(context); }

// Gives the module the address of the host's own buffer, not a copy, so whatever it writes there
// shows up in `Host`. An id outside the list gets null and leaves `*size` as it was.
std::uint8_t* CUOPR_CALL record(void* context, int32_t id, uint32_t* size) {
  Host& h = of(context);
  auto give = [size](auto& buffer) {
    *size = static_cast<uint32_t>(buffer.size());
    return buffer.data();
  };
  switch (id) {
    case CUOPR_RECORD_MSP: return give(h.msp);
    case CUOPR_RECORD_CMP: return give(h.cmp);
    case CUOPR_RECORD_CPR: return give(h.cpr);
    case CUOPR_RECORD_TNM: return give(h.tnm);
    case CUOPR_RECORD_HSL: return give(h.hsl);
    case CUOPR_RECORD_LIB: return give(h.lib);
    case CUOPR_RECORD_RRU: return give(h.rru);
    case CUOPR_RECORD_TAB_N: return give(h.entry);
    default: return nullptr;
  }
}

uint32_t CUOPR_CALL varcptgen(void* c, const cuopr_text*, const cuopr_text*, const cuopr_text*, const cuopr_text*,
                              char*, uint32_t) {
  ++of(c).routines_called;
  return 0;
}
uint32_t CUOPR_CALL leervsv(void* c, const cuopr_text*, const cuopr_text*, const cuopr_text*, const cuopr_text*,
                            const cuopr_text*, const cuopr_text*, char*, uint32_t) {
  ++of(c).routines_called;
  return 0;
}
void CUOPR_CALL o_sldmsp(void* c, const cuopr_text*, const cuopr_text*, double* balance) {
  ++of(c).routines_called;
  *balance = 1000.0;
}
uint32_t CUOPR_CALL fnsqlfmt(void* c, const cuopr_text*, char* out, uint32_t capacity) {
  ++of(c).routines_called;
  // The two quotes go out without a closing NUL. The length returned is 2 even when the capacity
  // is smaller and nothing was written.
  if (capacity >= 2) std::memcpy(out, "''", 2);
  return 2;
}
uint8_t CUOPR_CALL o_cnshsl(void* c) {
  ++of(c).routines_called;
  return 0;
}
void CUOPR_CALL lib_sql(void* c, const cuopr_text*) { ++of(c).routines_called; }
uint8_t CUOPR_CALL lib_next(void* c) {
  ++of(c).routines_called;
  return 1;
}
uint32_t CUOPR_CALL no_text(void* c, char*, uint32_t) {
  ++of(c).routines_called;
  return 0;
}
void CUOPR_CALL rru_append(void* c) { ++of(c).routines_called; }
// The amount is read out of `entry` at the moment of the append, as that one buffer serves every
// row. Only the last amount is kept, which is enough where `main` expects a single row.
void CUOPR_CALL tab_n_append(void* c) {
  Host& h = of(c);
  ++h.routines_called;
  ++h.rows;
  h.last_amount = cuopr_get_real(h.entry.data() + CUOPR_TAB_N_TN_VALOR_OFFSET);
}
int32_t CUOPR_CALL stop_prompt(void* c, const cuopr_text*) {
  ++of(c).routines_called;
  return CUOPR_STOP_GO_ON;
}
void CUOPR_CALL clipboard_set(void* c, const cuopr_text*) { ++of(c).routines_called; }
// Leaves `routines_called` alone, so that the count can be required to be 0 after a refusal. The
// message is copied into the fixed array, cut at 255 characters.
void CUOPR_CALL refused(void* c, int32_t code, const char* message) {
  Host& h = of(c);
  ++h.refusals_told;
  h.told_code = code;
  std::snprintf(h.told_message, sizeof h.told_message, "%s", message);  // the heap is still empty here
}

int failures = 0;
// Counts a failure and goes on, so one run reports every property that does not hold.
void check(bool ok, const char* what) {
  if (!ok) {
    std::printf("FAIL: %s\n", what);
    ++failures;
  }
}

}  // namespace

int main() {
  // With `RTLD_NOW` a symbol that cannot be resolved fails here, with a message, and not in the
  // middle of a call.
  void* module = dlopen(CUOPR_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::printf("FAIL: %s\n", dlerror());
    return 1;
  }
  const auto cuopr = reinterpret_cast<cuopr_procedure_fn>(dlvsym(module, "CUOPR", "F"));
  if (cuopr == nullptr) {
    std::printf("FAIL: no CUOPR in version F\n");
    return 1;
  }

  // A loan that posts a capital row of 10 % of a salary base of 1000.
  static Host host;
  cuopr_put_nul_text(host.msp.data() + CUOPR_MSP_EMPLEADO_OFFSET, CUOPR_MSP_EMPLEADO_WIDTH, "E01", 3);
  cuopr_put_nul_text(host.msp.data() + CUOPR_MSP_N_PRESTAMO_OFFSET, CUOPR_MSP_N_PRESTAMO_WIDTH, "L-7", 3);
  cuopr_put_real(host.msp.data() + CUOPR_MSP_CUOTA_OFFSET, 10.0);
  cuopr_put_nul_text(host.cmp.data() + CUOPR_CMP_CPTO_K_OFFSET, CUOPR_CMP_CPTO_K_WIDTH, "K01", 3);
  cuopr_put_real(host.hsl.data() + CUOPR_HSL_BASE_OFFSET, 1000.0);
  // Patterns other than zero, so that clearing these two buffers would also show as a change.
  host.rru.fill(0x5a);
  host.entry.fill(0xa5);
  // Must come after the last write to the records and before the first call, or the comparison
  // below would blame the module for the setup.
  const Host before = host;

  cuopr_host_api table{};
  table.version = CUOPR_HOST_API_VERSION;
  table.size = sizeof table;
  table.real_size = sizeof(double);
  table.long_size = sizeof(int32_t);
  table.context = &host;
  table.record = record;
  table.varcptgen = varcptgen;
  table.leervsv = leervsv;
  table.o_sldmsp = o_sldmsp;
  table.fnsqlfmt = fnsqlfmt;
  table.o_cnshsl = o_cnshsl;
  table.lib_sql = lib_sql;
  table.lib_next = lib_next;
  table.last_error = no_text;
  table.lib_file_error = no_text;
  table.rru_append = rru_append;
  table.tab_n_append = tab_n_append;
  table.stop_prompt = stop_prompt;
  table.clipboard_set = clipboard_set;
  table.refused = refused;
  if (cuopr_host_bind(&table) != CUOPR_BIND_OK) {
    std::printf("FAIL: the table was not bound\n");
    return 1;
  }

  // Only the call stands between the two assignments: any other `new` in this stretch would throw
  // here in `main`, where nothing catches it.
  heap_empty = true;
  cuopr();
  heap_empty = false;
  // Without this check the test could pass for the wrong reason, with a call that never met the
  // empty heap.
  check(refused_allocations > 0, "the first call asked the heap for nothing");
  check(cuopr_host_last_refusal() == CUOPR_REFUSED_NO_MEMORY, "the first call was not refused for memory");
  check(host.refusals_told == 1 && host.told_code == CUOPR_REFUSED_NO_MEMORY, "`refused` was not told code 6");
  check(std::strcmp(host.told_message, cuopr_host_refusal_message(CUOPR_REFUSED_NO_MEMORY)) == 0,
        "`refused` got another message");
  check(host.routines_called == 0 && host.rows == 0, "the refused call called a routine or posted a row");
  check(host.msp == before.msp && host.cmp == before.cmp && host.cpr == before.cpr && host.tnm == before.tnm &&
            host.hsl == before.hsl && host.lib == before.lib && host.rru == before.rru && host.entry == before.entry,
        "the refused call changed a byte of the records");

  // Compared with the count so far and not with 1, so a wrong count from the first call is not
  // reported a second time here.
  const int told_before = host.refusals_told;
  cuopr();
  check(cuopr_host_last_refusal() == CUOPR_REFUSAL_NONE, "the call with memory was refused");
  // 10.0 in Cuota, taken as a percentage of the 1000.0 in Base, gives 100.0, a value a double
  // holds exactly, so it is compared with `==`.
  check(host.rows == 1 && host.last_amount == 100.0, "the call with memory did not post its row of 100");
  check(host.refusals_told == told_before, "the call that ran was told of a refusal");

  cuopr_host_bind(nullptr);
  if (failures == 0)
    std::printf("ok: the first call without memory refused (6), told, nothing changed; the next ran\n");
  return failures == 0 ? 0 : 1;
}
