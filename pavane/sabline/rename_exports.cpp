// Build step of libsabline.so: gives exported symbols names that no
// linker accepts ('@' marks a symbol version to them), such as
// "@Pavane@C4_4". The library is linked with same-length stand-in names
// and a SysV hash table only; this tool rewrites the names in the dynamic
// string table and rebuilds the hash table so that dlsym finds the new
// names.
//
//   sabline-rename-exports LIBRARY OLD=NEW [OLD=NEW ...]
#include <elf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Ends the build step with code 1. Until the final rename the library itself is untouched, so a
// failure leaves it as it was linked.
[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "sabline-rename-exports: %s\n", why.c_str());
  std::exit(1);
}

// The hash that the ELF format prescribes for SysV tables; it must match the loader's bit for bit.
// Bytes are taken as unsigned, and the top four bits are folded back and cleared in each round.
// "AB" gives 0x41, then 0x410 + 0x42 = 0x452.
std::uint32_t ElfHash(const char* name) {
  std::uint32_t h = 0;
  for (auto* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    h = (h << 4) + *p;
    const std::uint32_t g = h & 0xf0000000u;
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}

// Returns a pointer into the image itself, so writing through it edits the file contents. The
// vector must not be resized while such pointers are in use.
template <typename T>
T* At(std::vector<char>& image, std::uint64_t offset, std::uint64_t count = 1) {
  // The offset is compared first so that the subtraction cannot wrap below zero.
  if (offset > image.size() || count * sizeof(T) > image.size() - offset) Die("truncated file");
  return reinterpret_cast<T*>(image.data() + offset);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) Die("usage: sabline-rename-exports LIBRARY OLD=NEW...");
  const std::string path = argv[1];
  std::vector<char> image;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) Die("cannot read " + path);
    image.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto* eh = At<Elf64_Ehdr>(image, 0);
  if (std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_ident[EI_CLASS] != ELFCLASS64 ||
      eh->e_ident[EI_DATA] != ELFDATA2LSB)
    Die(path + " is not a little-endian 64-bit ELF file");
  auto* sections = At<Elf64_Shdr>(image, eh->e_shoff, eh->e_shnum);

  Elf64_Shdr *dynsym = nullptr, *hash = nullptr;
  for (int i = 0; i < eh->e_shnum; ++i) {
    if (sections[i].sh_type == SHT_DYNSYM) dynsym = &sections[i];
    if (sections[i].sh_type == SHT_HASH) hash = &sections[i];
    // A GNU table would still hold the hashes of the old names, and this tool rebuilds only the
    // SysV one.
    if (sections[i].sh_type == SHT_GNU_HASH) Die("link with -Wl,--hash-style=sysv");
  }
  if (!dynsym || !hash || dynsym->sh_link >= eh->e_shnum) Die("no dynamic symbols or hash table");
  // sh_link of the symbol section is the index of its string table.
  const Elf64_Shdr& dynstr = sections[dynsym->sh_link];
  const std::uint64_t count = dynsym->sh_size / sizeof(Elf64_Sym);
  auto* symbols = At<Elf64_Sym>(image, dynsym->sh_offset, count);
  char* strings = At<char>(image, dynstr.sh_offset, dynstr.sh_size);
  auto nameOf = [&](const Elf64_Sym& s) -> char* {
    if (s.st_name >= dynstr.sh_size) Die("bad symbol name offset");
    return strings + s.st_name;
  };

  for (int a = 2; a < argc; ++a) {
    const std::string pair = argv[a];
    const std::size_t eq = pair.find('=');
    if (eq == std::string::npos) Die("expected OLD=NEW, got " + pair);
    const std::string from = pair.substr(0, eq), to = pair.substr(eq + 1);
    // Names are overwritten in place, so a longer one would run into the next string.
    // "_Pavane_C4_4" and "@Pavane@C4_4" both have 12 characters.
    if (from.size() != to.size()) Die(from + " and " + to + " differ in length");
    int found = 0;
    // Entry 0 is the reserved null symbol, so the search starts at 1.
    for (std::uint64_t i = 1; i < count; ++i) {
      char* name = nameOf(symbols[i]);
      if (std::strlen(name) == from.size() && from == name) {
        std::memcpy(name, to.data(), to.size());
        ++found;
      }
    }
    if (found != 1) Die(from + " is not exactly one dynamic symbol of " + path);
  }

  // The SysV hash table: nbucket, nchain, buckets, chains.
  auto* table = At<std::uint32_t>(image, hash->sh_offset, 2);
  const std::uint32_t nbucket = table[0], nchain = table[1];
  // Chains are indexed by symbol number, so there must be one chain entry per symbol.
  if (nbucket == 0 || nchain != count) Die("hash table does not match the symbols");
  auto* words = At<std::uint32_t>(image, hash->sh_offset, 2ull + nbucket + nchain);
  std::uint32_t* buckets = words + 2;
  std::uint32_t* chains = buckets + nbucket;
  // Index 0 ends a chain, so zeroing makes every bucket an empty list.
  std::fill(buckets, buckets + nbucket, 0u);
  std::fill(chains, chains + nchain, 0u);
  // All symbols are entered again, renamed or not, each at the head of its bucket. If 3 and 5
  // share bucket b, buckets[b] ends as 5, chains[5] as 3 and chains[3] as 0, so a lookup visits 5,
  // then 3, then stops.
  for (std::uint32_t i = 1; i < nchain; ++i) {
    const std::uint32_t b = ElfHash(nameOf(symbols[i])) % nbucket;
    chains[i] = buckets[b];
    buckets[b] = i;
  }

  // The mode is read from the old file because the new one is created with default permissions.
  struct stat original {};
  if (::stat(path.c_str(), &original) != 0) Die("cannot stat " + path);
  // The temporary file lies beside the library, so the rename stays within one directory and
  // replaces the old file in one step.
  const std::string temp = path + ".renaming";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
    if (!out) Die("cannot write " + temp);
  }
  ::chmod(temp.c_str(), original.st_mode & 07777);
  if (std::rename(temp.c_str(), path.c_str()) != 0) Die("cannot replace " + path);
  return 0;
}
