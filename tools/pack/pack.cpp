// galvorne-pack: writes a data archive of a folder tree, and extracts one
// through the game's own reader.
//   galvorne-pack pack FOLDER ARCHIVE
//   galvorne-pack unpack ARCHIVE FOLDER
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "files/archive.h"
#include "files/archive_file.h"
#include "files/archive_writer.h"

namespace fs = std::filesystem;

namespace {

// BuildArchive and OpenFromSource both receive this one string, fixed when the tool is compiled.
const char* const kKeyString = GALVORNE_ARCHIVE_KEY;

// Carries a message for main, which prints it and exits with 1.
struct Refusal {
    std::string text;
};

[[noreturn]] void Refuse(const std::string& text) { throw Refusal{text}; }

// Changes ASCII letters only: the bytes of multi-byte UTF-8 names are left as they are, so only
// ASCII letters compare without regard to case.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Gives the modification time in 100 ns ticks since 1601: seconds × 10000000, plus nanoseconds /
// 100, plus the gap. A failed stat, or a total not above zero, yields 0.
std::uint64_t WindowsFileTime(const fs::path& p) {
    struct stat st;
    if (::stat(p.c_str(), &st) != 0) return 0;
    constexpr std::int64_t kEpochGap = 116444736000000000;   // 1601 to 1970 in 100 ns
    const std::int64_t ft = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 10000000 + st.st_mtim.tv_nsec / 100 + kEpochGap;
    return ft > 0 ? static_cast<std::uint64_t>(ft) : 0;
}

// Holds the whole file in memory. bad() after the read reports an error met part way through,
// while an empty file gives an empty vector.
std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) Refuse(p.string() + ": cannot be read");
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) Refuse(p.string() + ": cannot be read");
    return data;
}

// The folder's children, sorted by name. The reader matches names without
// regard to case, so two names that differ only in case cannot both live
// in one archive folder.
void Collect(const fs::path& folder, ArchiveNode& node) {
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    // increment(ec) ends the loop on a listing error instead of throwing, and the error is
    // reported just below.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    if (ec) Refuse(folder.string() + ": cannot be listed");
    // Sorting by path makes the child order independent of the order the directory lists entries
    // in.
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    std::set<std::string> seen;
    for (const fs::directory_entry& e : entries) {
        const std::string name = e.path().filename().string();
        // The upper-cased name is the key, so "Data.bin" and "DATA.BIN" collide and are refused.
        if (!seen.insert(Upper(name)).second)
            Refuse(e.path().string() + ": another name in the folder differs from it only in case");
        if (name.size() > 1023) Refuse(e.path().string() + ": name too long for an archive");
        ArchiveNode child;
        child.name = name;
        child.writeTime = WindowsFileTime(e.path());
        // is_directory follows links, so the is_symlink test keeps a link to a folder out; such a
        // link also fails is_regular_file and is skipped. A link to a file is packed with the
        // target's bytes.
        if (e.is_directory(ec) && !e.is_symlink(ec)) {
            child.folder = true;
            Collect(e.path(), child);
        } else if (e.is_regular_file(ec)) {
            child.data = ReadBytes(e.path());
        } else {
            continue;   // sockets, devices, links to folders: not data
        }
        node.children.push_back(std::move(child));
    }
}

int Pack(const fs::path& folder, const fs::path& archive) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) Refuse(folder.string() + ": not a folder");
    ArchiveNode root;
    root.folder = true;
    Collect(folder, root);
    ArchiveWriteOptions options;
    // Packing always writes the newest version with code page 65001, the case in which
    // GamePathName takes names from the archive unchanged.
    options.version = Archive::kNewestVersion;
    options.codePage = 65001;
    options.keyString = kKeyString;
    const std::vector<std::uint8_t> bytes = BuildArchive(root, options);
    // An empty result from BuildArchive is taken to mean the tree does not fit in an archive.
    if (bytes.empty()) Refuse(folder.string() + ": too large for an archive");
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test means a failure while flushing is caught as well.
    out.close();
    if (!out) Refuse(archive.string() + ": cannot be written");
    return 0;
}

// The archive file read directly: the tool takes any path, not only game paths.
class FileSource final : public ArchiveSource {
public:
    // Takes ownership of f: the destructor closes it.
    explicit FileSource(std::FILE* f, std::uint64_t size) : f_(f), size_(size) {}
    ~FileSource() override { std::fclose(f_); }
    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t position, void* buffer, std::size_t length) override {
        // A position past the size reads nothing; otherwise fread's count is returned, so a short
        // read shows as fewer bytes.
        if (position > size_ || ::fseeko(f_, static_cast<off_t>(position), SEEK_SET) != 0) return 0;
        return std::fread(buffer, 1, length, f_);
    }

private:
    std::FILE* f_;
    std::uint64_t size_;
};

// A name from an archive becomes one component of a path on disk: nothing
// that could climb out of the target folder.
bool SafeName(const std::string& name) {
    // Refuses empty names, "." and "..", and any name holding '/', '\\', ':' or NUL. The length-4
    // constructor keeps the NUL in the set, where a plain literal would stop before it.
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

// Holds the opened archive by reference, plus the folder offsets already walked.
struct Unpacker {
    ArchiveRecord& archive;
    const std::string archiveName;
    std::set<std::uint64_t> visited;   // folder records: a damaged archive may loop

    // folder is a folder record, inner is the game path so far with backslashes, and target is the
    // matching folder on disk; subfolders are walked depth-first.
    void Folder(std::uint64_t folder, const std::string& inner, const fs::path& target) {
        // An offset met twice is refused, whether it comes from a loop or from two entries sharing
        // one folder.
        if (!visited.insert(folder).second) Refuse(archiveName + ": refused: folders that loop");
        std::vector<Archive::FolderItem> items;
        if (!Archive::ListFolder(archive, folder, items)) Refuse(archiveName + ": refused: damaged folder table");
        std::error_code ec;
        fs::create_directories(target, ec);
        if (ec) Refuse(target.string() + ": cannot be made");
        std::set<std::string> seen;
        for (const Archive::FolderItem& item : items) {
            std::string name;
            if (!GamePathName(item.name, name) || !SafeName(name))
                Refuse(archiveName + ": refused: unsafe name \"" + name + "\"");
            // The reader finds only the first of two such names.
            if (!seen.insert(Upper(name)).second)
                Refuse(archiveName + ": refused: two names differ only in case: \"" + name + "\"");
            // The path given to ArchiveFile::Open is built from the archive's own names joined by
            // backslashes; only the disk target uses the converted name.
            const std::string path = inner.empty() ? item.name : inner + "\\" + item.name;
            if (item.entry.IsFolder()) {
                Folder(item.entry.dataOffset, path, target / name);
                continue;
            }
            ArchiveFile file;
            if (file.Open(archive, path.c_str()) != 0)
                Refuse(archiveName + ": refused: " + name + " cannot be read (damaged or outside the archive)");
            // The whole file is read at once, and a read shorter than Size() is refused on the
            // next line.
            std::vector<char> data(static_cast<std::size_t>(file.Size()));
            if (file.Read(data.data(), data.size()) != data.size())
                Refuse(archiveName + ": refused: " + name + " is cut short");
            // An existing file of that name is overwritten.
            std::ofstream out(target / name, std::ios::binary | std::ios::trunc);
            out.write(data.data(), static_cast<std::streamsize>(data.size()));
            out.close();
            if (!out) Refuse((target / name).string() + ": cannot be written");
        }
    }

    // With code page 65001 the text is the name. Otherwise it is decoded from the archive's code
    // page and kept only when it is all ASCII, so a name holding "é" in such an archive fails here
    // and Folder refuses it.
    bool GamePathName(const std::string& archiveText, std::string& out) const {
        if (archive.codePage == 65001) {
            out = archiveText;
            return true;
        }
        std::u16string wide = Archive::FromArchiveText(archive.codePage, archiveText);
        out.clear();
        for (char16_t c : wide) {
            if (c >= 0x80) return false;   // only UTF-8 archives carry other names
            out.push_back(static_cast<char>(c));
        }
        return true;
    }
};

int Unpack(const fs::path& archivePath, const fs::path& folder) {
    std::FILE* f = std::fopen(archivePath.c_str(), "rb");
    if (!f) Refuse(archivePath.string() + ": cannot be opened");
    std::error_code ec;
    const std::uint64_t size = fs::file_size(archivePath, ec);
    // FileSource does not own f yet, so it is closed here before refusing.
    if (ec) {
        std::fclose(f);
        Refuse(archivePath.string() + ": cannot be opened");
    }
    ArchiveRecord archive;
    // From here on, FileSource owns f and closes it.
    if (Archive::OpenFromSource(archive, std::make_unique<FileSource>(f, size), kKeyString) != 0)
        Refuse(archivePath.string() + ": refused: not an archive of this game, or damaged");
    Unpacker u{archive, archivePath.string(), {}};
    // Record 0 is the root; the empty inner path lets top-level names stand alone.
    u.Folder(0, "", folder);
    return 0;
}

}  // namespace

// Exit codes are 2 for wrong usage, 1 for a refusal or any other std::exception, and 0 on success.
int main(int argc, char** argv) {
    // The || stops at argc != 4, so argv[1] is read only when it exists.
    if (argc != 4 || (std::string(argv[1]) != "pack" && std::string(argv[1]) != "unpack")) {
        std::cerr << "usage: galvorne-pack pack FOLDER ARCHIVE | galvorne-pack unpack ARCHIVE FOLDER\n";
        return 2;
    }
    try {
        return std::string(argv[1]) == "pack" ? Pack(argv[2], argv[3]) : Unpack(argv[2], argv[3]);
    } catch (const Refusal& r) {
        std::cerr << "galvorne-pack: " << r.text << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "galvorne-pack: " << e.what() << "\n";
        return 1;
    }
}
