/*
 * Finds a module's version by walking the raw bytes of its file. The first bytes decide between
 * the ELF walk, through program headers to a note, and the PE walk, through the section table and
 * three levels of resource directories to the version resource. Both read their fields through
 * FileBytes, which checks each offset against the file's size. A result with neither version nor
 * error means that the walk found no version to read.
 */
#include "refhost/files/module_file_version.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace cuopr::refhost {
namespace {

// Little-endian fields of the file at fixed offsets; nothing when they lie past its end.
class FileBytes {
public:
  explicit FileBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t size() const { return bytes_.size(); }
  // The length is compared with what is left after the offset, not as offset + length, which could
  // wrap around for large values read from the file.
  bool holds(std::uint64_t offset, std::uint64_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  // An absent field compares unequal to every number, so callers can test a field against a
  // constant without checking first that it exists.
  std::optional<std::uint64_t> number(std::uint64_t offset, unsigned width) const {
    if (!holds(offset, width)) return std::nullopt;
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i)
      value |= std::uint64_t{static_cast<unsigned char>(bytes_[offset + i])} << (8 * i);
    return value;
  }
  std::string_view text(std::uint64_t offset, std::uint64_t length) const {
    return holds(offset, length) ? std::string_view(bytes_).substr(offset, length) : std::string_view{};
  }

private:
  std::string bytes_;
};

// The first bytes of each kind of file, read as little-endian numbers.
constexpr std::uint64_t kElfMagic = 0x464C457F;  // "\x7F" "ELF"
constexpr std::uint64_t kMzMagic = 0x5A4D;       // "MZ"
constexpr std::uint64_t kPeSignature = 0x4550;   // "PE\0\0"

constexpr std::uint32_t kPtNote = 4;
constexpr std::uint32_t kVersionNoteType = 1;

// The CUOPR note among the notes of the file's PT_NOTE segments.
ModuleFileVersion elf_version(const FileBytes& f) {
  const bool wide = f.number(4, 1) == 2;  // ELFCLASS64
  if (f.number(5, 1) != 1) return {{}, {}, "an ELF file that is not little-endian"};
  const auto phoff = f.number(wide ? 32 : 28, wide ? 8 : 4);
  const auto phentsize = f.number(wide ? 54 : 42, 2);
  const auto phnum = f.number(wide ? 56 : 44, 2);
  if (!phoff || !phentsize || !phnum) return {{}, {}, "an ELF file cut short in its header"};
  for (std::uint64_t i = 0; i < *phnum; ++i) {
    const std::uint64_t header = *phoff + i * *phentsize;
    if (f.number(header, 4) != kPtNote) continue;
    const auto offset = f.number(header + (wide ? 8 : 4), wide ? 8 : 4);
    const auto size = f.number(header + (wide ? 32 : 16), wide ? 8 : 4);
    const auto align = f.number(header + (wide ? 48 : 28), wide ? 8 : 4);
    if (!offset || !size || !align || !f.holds(*offset, *size))
      return {{}, {}, "an ELF note segment past the file's end"};
    const std::uint64_t step = *align == 8 ? 8 : 4;
    auto padded = [step](std::uint64_t n) { return (n + step - 1) / step * step; };
    // The segment lies within the file and at least 12 bytes of it remain, so the three header
    // fields are there to read. With padding to 4, a 6-byte name takes 8 bytes and the description
    // starts 20 bytes after the note.
    for (std::uint64_t note = *offset; note + 12 <= *offset + *size;) {
      const std::uint64_t name_size = *f.number(note, 4), description_size = *f.number(note + 4, 4);
      const std::uint64_t type = *f.number(note + 8, 4);
      const std::uint64_t name_at = note + 12, description_at = name_at + padded(name_size);
      // Ends the walk of this segment only; the next program header is still tried.
      if (!f.holds(description_at, description_size)) break;
      // The six bytes compared are the name and its closing NUL.
      if (type == kVersionNoteType && f.text(name_at, name_size) == std::string_view("CUOPR", 6)) {
        std::string_view version = f.text(description_at, description_size);
        version = version.substr(0, version.find('\0'));
        return {std::string(version), "ELF note CUOPR", {}};
      }
      note = description_at + padded(description_size);
    }
  }
  // Empty with no error: the headers were read and no such note was found.
  return {};
}

constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

// The file version of the VS_FIXEDFILEINFO of the first RT_VERSION resource.
ModuleFileVersion pe_version(const FileBytes& f) {
  // The DOS header keeps the offset of the PE signature at 0x3C.
  const auto pe = f.number(0x3C, 4);
  if (!pe || f.number(*pe, 4) != kPeSignature) return {{}, {}, "an MZ file that is no PE file"};
  // The 20-byte COFF header follows the 4-byte signature.
  const std::uint64_t coff = *pe + 4, optional = coff + 20;
  const auto section_count = f.number(coff + 2, 2);
  const auto optional_size = f.number(coff + 16, 2);
  const auto magic = f.number(optional, 2);
  if (!section_count || !optional_size || !magic) return {{}, {}, "a PE file cut short in its header"};
  // The data directories start after 112 bytes in PE32+ (magic 0x20B), after 96 in PE32; each
  // entry has 8 bytes, and entry 2 is the resources.
  const std::uint64_t directories = optional + (*magic == 0x20B ? 112 : 96);
  const auto resources_rva = f.number(directories + 2 * 8, 4);
  if (!resources_rva || *resources_rva == 0) return {};
  // A relative virtual address as an offset in the file, through the section that holds it.
  const std::uint64_t sections = optional + *optional_size;
  auto file_offset = [&](std::uint64_t rva) -> std::optional<std::uint64_t> {
    for (std::uint64_t s = 0; s < *section_count; ++s) {
      const std::uint64_t at = sections + s * 40;
      const auto virtual_address = f.number(at + 12, 4), raw_size = f.number(at + 16, 4), raw = f.number(at + 20, 4);
      // With virtual address 0x3000 and raw offset 0x1000, the rva 0x3010 is at 0x1010 in the
      // file.
      if (virtual_address && raw_size && raw && rva >= *virtual_address && rva < *virtual_address + *raw_size)
        return rva - *virtual_address + *raw;
    }
    return std::nullopt;
  };
  const auto root = file_offset(*resources_rva);
  if (!root) return {{}, {}, "a PE file whose resources lie in no section"};
  // Three levels of directories (type, name, language): the first entry of each, RT_VERSION first.
  std::uint64_t entry_data = *root;
  for (int level = 0; level < 3; ++level) {
    const auto named = f.number(entry_data + 12, 2), numbered = f.number(entry_data + 14, 2);
    if (!named || !numbered) return {{}, {}, "a PE resource directory past the file's end"};
    std::optional<std::uint64_t> next;
    for (std::uint64_t e = 0; e < *named + *numbered && !next; ++e) {
      const std::uint64_t entry = entry_data + 16 + e * 8;
      const auto id = f.number(entry, 4), target = f.number(entry + 4, 4);
      if (!id || !target) break;
      if (level == 0 && *id != kRtVersion) continue;
      // The high bit only marks a subdirectory; the rest counts from the resource root, not from
      // the image base.
      next = *root + (*target & 0x7FFFFFFF);
    }
    if (!next) return {};
    entry_data = *next;
  }
  const auto data_rva = f.number(entry_data, 4);
  const auto data = data_rva ? file_offset(*data_rva) : std::nullopt;
  // VS_VERSIONINFO: three 16-bit fields, "VS_VERSION_INFO" in UTF-16 with its NUL, padding to
  // 4 bytes, then the fixed file info.
  const std::uint64_t fixed = data ? *data + 40 : 0;
  if (!data || !f.holds(fixed, 16) || f.number(fixed, 4) != kFixedFileInfoSignature)
    return {{}, {}, "a PE version resource of no known form"};
  // Both halves lie within the 16 bytes checked above. With 0x00010002 and 0x00030004 the version
  // is 1.2.3.4.
  const std::uint64_t most = *f.number(fixed + 8, 4), least = *f.number(fixed + 12, 4);
  const std::string version = std::to_string(most >> 16) + "." + std::to_string(most & 0xFFFF) + "." +
                              std::to_string(least >> 16) + "." + std::to_string(least & 0xFFFF);
  return {version, "version resource", {}};
}

}  // namespace

ModuleFileVersion module_file_version(std::string bytes) {
  const FileBytes f(std::move(bytes));
  if (f.number(0, 4) == kElfMagic) return elf_version(f);
  if (f.number(0, 2) == kMzMagic) return pe_version(f);
  return {{}, {}, "neither an ELF nor a PE file"};
}

}  // namespace cuopr::refhost
