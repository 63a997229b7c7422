#include "framework/data_check.h"

#include <set>
#include <string>
#include <vector>

#include "files/file_layer.h"
#include "framework/gadget_sound.h"
#include "framework/helpers.h"
#include "tables/manager_gadget_data.h"
#include "tables/table_loader.h"
#include "tables/text_format.h"

namespace {

// A file the check could not look for: no file handle was free.
struct Unlooked {
    std::u16string path;
    std::string need;   // "<table> row <id>"
};

std::vector<Unlooked>& LeftUnlooked() {
    static std::vector<Unlooked> left;
    return left;
}

class Finder {
public:
    // Looks for the file once; a missing one is named with the row that needs it.
    void Need(const std::u16string& path, const char* table, int id) {
        if (!looked.insert(path).second) return;
        Look(path, std::string(table) + " row " + std::to_string(id));
    }
    // False when the look met a want of file handles (said once a want):
    // the file is kept to be looked for again.
    bool Look(const std::u16string& path, const std::string& need) {
        if (FileLayer::FileSize(path.c_str()) >= 0) return true;
        // Asked first: naming a file may open others.
        const bool wanted = FileLayer::LastOpenOutOfHandles();
        ReportUnopenedFile(path.c_str(), need);
        if (wanted) {
            LeftUnlooked().push_back({path, need});
            return false;
        }
        ++missing;
        return true;
    }
    int missing = 0;

private:
    std::set<std::u16string> looked;
};

std::u16string Path(const char16_t* format, int n) { return FormatText(format, {n}); }

}  // namespace

int ReportMissingGameFiles(const ManagerGadgetData& data) {
    LeftUnlooked().clear();
    Finder find;
    for (int id = 1; id < data.Image.size(); ++id)
        if (data.Image[id].valid) find.Need(Path(u"resource\\cg\\imagearchive_%02d.png", data.Image[id].sheet), "Image", id);
    for (int id = 1; id < data.ImageIcon.size(); ++id)
        if (data.ImageIcon[id].valid && data.ImageIcon[id].sheet >= 1)
            find.Need(Path(u"resource\\icon\\iconlist_%02d.png", data.ImageIcon[id].sheet), "ImageIcon", id);
    for (int id = 1; id < data.ImageBackground.size(); ++id) {
        if (!data.ImageBackground[id].valid) continue;
        find.Need(Path(u"resource\\bg\\bg%03d.jpg", id), "ImageBackground", id);
        find.Need(Path(u"resource\\bg\\bg%03df.jpg", id), "ImageBackground", id);
    }
    for (int id = 1; id < data.FontNumber.size(); ++id)
        if (data.FontNumber[id].valid) find.Need(Path(u"font\\image_number_%02d.png", id), "FontNumber", id);
    for (int id = 1; id < data.ImageCharaTatie.size(); ++id) {
        const ImageCharaTatieRow& row = data.ImageCharaTatie[id];
        if (!row.valid) continue;
        if (row.custom) {
            find.Need(Path(u"custom\\chara_t\\%03d.png", row.customNumber), "ImageCharaTatie", id);
            continue;
        }
        find.Need(Path(u"resource\\chara_t\\t%03d.png", id), "ImageCharaTatie", id);
        find.Need(Path(u"resource\\chara_t_eki\\eki%03d_1.png", id), "ImageCharaTatie", id);
    }
    // Every speaker shows a face; their first is the one every talk can ask for.
    for (int id = 1; id < data.EventChara.size(); ++id)
        if (data.EventChara[id].valid)
            find.Need(Path(u"resource\\chara_f\\i%03d_01.png", id), "EventChara", id);
    const auto sound = [&](const char* pattern, const char* table, int id) {
        find.Need(SoundFilePath(pattern, id), table, id);
    };
    for (int id = 1; id < data.SoundSe.size(); ++id)
        if (data.SoundSe[id].valid) sound("resource\\se\\se%03d.ogg", "SoundSe", id);
    for (int id = 1; id < data.SoundMe.size(); ++id)
        if (data.SoundMe[id].valid) sound("resource\\me\\me%03d.ogg", "SoundMe", id);
    for (int id = 1; id < data.SoundBgm.size(); ++id)
        if (data.SoundBgm[id].valid) sound("bgm\\bgm%03d.ogg", "SoundBgm", id);
    // A material's first find is voiced: gatherable ones (with a name) need their lines.
    for (int id = 0; id < data.UnitMaterial.size(); ++id) {
        const UnitMaterialRow& row = data.UnitMaterial[id];
        if (!row.valid || row.GetText3().empty()) continue;
        find.Need(Path(u"voice\\material_1\\vo%05d_1.wav", id), "UnitMaterial", id);
        if (row.category != UnitMaterialRow::kCategoryWithoutSecondLine)
            find.Need(Path(u"voice\\material_2\\vo%05d_2.wav", id), "UnitMaterial", id);
    }
    for (int id = 1; id < data.Event.size(); ++id)
        if (data.Event[id].valid) find.Need(Path(u"data\\event\\%05d.txt", id / 10), "Event", id);
    return find.missing;
}

int LookAgainForUnlookedGameFiles() {
    std::vector<Unlooked>& left = LeftUnlooked();
    if (left.empty()) return 0;
    std::vector<Unlooked> now;
    now.swap(left);
    Finder find;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (find.Look(now[i].path, now[i].need)) continue;
        // Still short of handles: the rest wait for a later look.
        left.insert(left.end(), now.begin() + static_cast<std::ptrdiff_t>(i) + 1, now.end());
        break;
    }
    return find.missing;
}

std::string MissingCoreTables(const ManagerGadgetData& data) {
    std::string missing;
    const auto need = [&missing](const auto& table, const char* name) {
        for (const auto& row : table)
            if (row.valid) return;
        if (!missing.empty()) missing += ", ";
        missing += name;
    };
    need(data.SystemMessage, "SystemMessage");
    need(data.Image, "Image");
    need(data.DesignScreenChild, "DesignScreenChild");
    need(data.Font, "Font");
    return missing;
}

std::u16string CoreTablesStopLine(const std::string& missing) {
    bool outOfHandles = false;
    std::u16string archive;
    bool cutShort = false;
    std::u16string absent;   // the tables whose files are not there
    // Each table's file looked at again: why it gave no row.
    for (std::size_t start = 0; start < missing.size();) {
        std::size_t end = missing.find(", ", start);
        if (end == std::string::npos) end = missing.size();
        const std::u16string name = FromUtf8(missing.substr(start, end - start));
        const std::u16string path = u"Data\\gadget\\" + name + u".txt";
        start = end + 2;
        if (const FileHandle handle = FileLayer::Open(path.c_str()); handle != 0) {
            FileLayer::Close(handle);   // there: its rows are what is missing
        } else if (FileLayer::LastOpenOutOfHandles()) {
            outOfHandles = true;
        } else {
            if (archive.empty()) FileLayer::InDamagedArchive(path.c_str(), &archive, &cutShort);
            absent += (absent.empty() ? u"" : u", ") + name;
        }
    }
    if (outOfHandles) return u"The game data cannot be opened (out of file handles); the game cannot start.";
    if (!archive.empty())
        return u"The game data is damaged (" + archive +
               (cutShort ? u" is shorter than its header says" : u" is not an archive the game reads") +
               u"); the game cannot start.";
    if (!absent.empty()) return u"The game data is missing (" + absent + u" in Data\\gadget); the game cannot start.";
    // Every file is there, and holds no row the game can use.
    return u"The game data is empty (" + FromUtf8(missing) + u" in Data\\gadget); the game cannot start.";
}
