// Build-time tool: turns the picture folders into one C++ source file that
// holds every picture's bytes and the lookup tables of media/resource_data.h.
//
//   embed <output.cpp> <gif folder> <design folder> [<gif 2x folder> <design 2x folder>]
//
// The gif folder holds <id>.gif (decimal id), the design folder <name>.gif.
// The optional second pair is the same set drawn at twice the size, looked
// up by the same ids and names.
// Files are taken in sorted order so the output depends only on the input;
// identical files share one array. The output is written only when its
// content changes, so an unchanged picture set does not recompile anything.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Entry {
  std::string key;  // decimal id or design name
  int blob = 0;     // index into the blob list
};

bool ReadFile(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return static_cast<bool>(in) || in.eof();
}

std::vector<fs::path> GifsIn(const fs::path& dir) {
  std::vector<fs::path> files;
  if (!fs::is_directory(dir)) return files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file() && e.path().extension() == ".gif") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool ValidId(const std::string& s) {
  return !s.empty() && s.size() <= 9 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ValidName(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  });
}

// Bytes as a string literal: octal escapes for everything but plain letters
// and digits, and a fresh literal every 32 bytes to keep lines short. An
// octal escape takes at most three digits, so a following digit is written
// escaped too.
void WriteLiteral(std::ostream& os, const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 32 == 0) os << (i ? "\"\n    \"" : "    \"");
    const auto c = static_cast<unsigned char>(bytes[i]);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      os << static_cast<char>(c);
    } else {
      os << '\\' << static_cast<char>('0' + (c >> 6)) << static_cast<char>('0' + ((c >> 3) & 7))
         << static_cast<char>('0' + (c & 7));
    }
  }
  os << (bytes.empty() ? "    \"\"" : "\"");
}

// One picture set: resources by id and design pictures by name.
struct PictureSet {
  std::vector<std::pair<int, int>> gifs;  // id, blob
  std::vector<Entry> designs;
};

bool ReadSet(const fs::path& gifDir, const fs::path& designDir, std::vector<std::string>& blobs,
             std::map<std::string, int>& blobIndex, PictureSet& out) {
  auto addBlob = [&](const std::string& bytes) {
    auto [it, fresh] = blobIndex.emplace(bytes, static_cast<int>(blobs.size()));
    if (fresh) blobs.push_back(bytes);
    return it->second;
  };
  for (const auto& p : GifsIn(gifDir)) {
    const std::string stem = p.stem().string();
    if (!ValidId(stem)) {
      std::fprintf(stderr, "embed: %s: a resource file must be named <decimal id>.gif\n", p.c_str());
      return false;
    }
    std::string bytes;
    if (!ReadFile(p, bytes)) {
      std::fprintf(stderr, "embed: cannot read %s\n", p.c_str());
      return false;
    }
    out.gifs.emplace_back(std::stoi(stem), addBlob(bytes));
  }
  std::sort(out.gifs.begin(), out.gifs.end());
  for (size_t i = 1; i < out.gifs.size(); ++i) {
    if (out.gifs[i].first == out.gifs[i - 1].first) {
      std::fprintf(stderr, "embed: resource id %d appears twice\n", out.gifs[i].first);
      return false;
    }
  }
  for (const auto& p : GifsIn(designDir)) {
    const std::string stem = p.stem().string();
    if (!ValidName(stem)) {
      std::fprintf(stderr, "embed: %s: a design picture name is letters, digits and _\n", p.c_str());
      return false;
    }
    std::string bytes;
    if (!ReadFile(p, bytes)) {
      std::fprintf(stderr, "embed: cannot read %s\n", p.c_str());
      return false;
    }
    out.designs.push_back({stem, addBlob(bytes)});
  }
  // Sorted by byte order so the lookup can search with string_view's operator<.
  std::sort(out.designs.begin(), out.designs.end(),
            [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return true;
}

// The tables and lookup functions of one set; `suffix` names them ("" for
// the set at its own size, "2x" for the double-size set).
void WriteSet(std::ostream& os, const PictureSet& set, const std::vector<std::string>& blobs,
              const std::string& suffix) {
  const std::string n = suffix;
  os << "namespace {\n\n";
  os << "const GifEntry kGifs" << n << "[] = {\n";
  for (const auto& [id, b] : set.gifs)
    os << "    {" << id << ", kBlob" << b << ", " << blobs[b].size() << "},\n";
  if (set.gifs.empty()) os << "    {0, nullptr, 0},\n";
  os << "};\n\n";
  os << "const int kIds" << n << "[] = {";
  for (size_t i = 0; i < set.gifs.size(); ++i)
    os << (i % 16 == 0 ? "\n    " : " ") << set.gifs[i].first << ",";
  if (set.gifs.empty()) os << "0";
  os << "\n};\n\n";
  os << "const DesignEntry kDesigns" << n << "[] = {\n";
  for (const auto& d : set.designs)
    os << "    {\"" << d.key << "\", kBlob" << d.blob << ", " << blobs[d.blob].size() << "},\n";
  if (set.designs.empty()) os << "    {\"\", nullptr, 0},\n";
  os << "};\n\n"
     << "}  // namespace\n\n"
     << "std::span<const uint8_t> GifResource" << n << "(int id) {\n"
     << "  return FindGif(kGifs" << n << ", " << set.gifs.size() << ", id);\n}\n\n"
     << "std::span<const int> GifResource" << n << "Ids() { return {kIds" << n << ", " << set.gifs.size()
     << "}; }\n\n"
     << "std::span<const uint8_t> DesignPicture" << n << "(std::string_view name) {\n"
     << "  return FindDesign(kDesigns" << n << ", " << set.designs.size() << ", name);\n}\n\n"
     << "std::vector<std::string_view> DesignPicture" << n << "Names() {\n"
     << "  return Names(kDesigns" << n << ", " << set.designs.size() << ");\n}\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 6) {
    std::fprintf(stderr, "usage: embed <output.cpp> <gif folder> <design folder> [<gif 2x> <design 2x>]\n");
    return 2;
  }
  // Identical files share one array, across both sets.
  std::vector<std::string> blobs;
  std::map<std::string, int> blobIndex;
  PictureSet normal, doubled;
  if (!ReadSet(argv[2], argv[3], blobs, blobIndex, normal)) return 1;
  if (argc == 6 && !ReadSet(argv[4], argv[5], blobs, blobIndex, doubled)) return 1;

  std::ostringstream os;
  os << "// Generated by tools/embed.cpp from resources/gif and resources/design. Do not edit.\n"
        "#include <algorithm>\n"
        "#include <cstdint>\n"
        "#include <iterator>\n"
        "#include <span>\n"
        "#include <string_view>\n\n"
        "#include \"media/resource_data.h\"\n\n"
        "namespace media {\n"
        "namespace {\n\n";
  for (size_t b = 0; b < blobs.size(); ++b) {
    os << "const char kBlob" << b << "[] =\n";
    WriteLiteral(os, blobs[b]);
    os << ";\n\n";
  }
  os << "struct GifEntry {\n  int id;\n  const char* data;\n  std::size_t size;\n};\n\n"
        "struct DesignEntry {\n  std::string_view name;\n  const char* data;\n  std::size_t size;\n};\n\n"
        "std::span<const uint8_t> Bytes(const char* data, std::size_t size) {\n"
        "  return {reinterpret_cast<const uint8_t*>(data), size};\n"
        "}\n\n"
        "std::span<const uint8_t> FindGif(const GifEntry* begin, std::size_t count, int id) {\n"
        "  const GifEntry* end = begin + count;\n"
        "  const GifEntry* it = std::lower_bound(begin, end, id, [](const GifEntry& e, int v) { return e.id "
        "< v; "
        "});\n"
        "  if (it == end || it->id != id) return {};\n"
        "  return Bytes(it->data, it->size);\n"
        "}\n\n"
        "std::span<const uint8_t> FindDesign(const DesignEntry* begin, std::size_t count, std::string_view "
        "name) "
        "{\n"
        "  const DesignEntry* end = begin + count;\n"
        "  const DesignEntry* it =\n"
        "      std::lower_bound(begin, end, name, [](const DesignEntry& e, std::string_view v) { return "
        "e.name < "
        "v; });\n"
        "  if (it == end || it->name != name) return {};\n"
        "  return Bytes(it->data, it->size);\n"
        "}\n\n"
        "std::vector<std::string_view> Names(const DesignEntry* begin, std::size_t count) {\n"
        "  std::vector<std::string_view> names;\n"
        "  for (std::size_t i = 0; i < count; ++i) names.push_back(begin[i].name);\n"
        "  return names;\n"
        "}\n\n"
        "}  // namespace\n\n";
  WriteSet(os, normal, blobs, "");
  WriteSet(os, doubled, blobs, "2x");
  os << "}  // namespace media\n";

  const std::string text = os.str();
  std::string old;
  if (ReadFile(argv[1], old) && old == text) return 0;
  const fs::path tmp = std::string(argv[1]) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
      std::fprintf(stderr, "embed: cannot write %s\n", tmp.c_str());
      return 1;
    }
  }
  fs::rename(tmp, argv[1]);
  return 0;
}
