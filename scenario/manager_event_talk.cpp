// The talk composer: a talk text with its tags becomes message lines.
#include <vector>

#include "framework/gadget_set.h"
#include "framework/helpers.h"
#include "kit/kit.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

// Empty text or "-" queues nothing. '#' separates alternative texts, one picked at random. '<p>'
// separates pages, and each page becomes one queued line.
void ManagerEvent::QueueTalk(TalkRequest request) {
    if (request.text.empty() || request.text == u"-") return;
    std::vector<std::u16string> versions = SplitText(request.text, u"#");
    if (versions.empty()) versions.emplace_back();
    const std::u16string chosen = PickRandomText(versions, false);
    std::vector<std::u16string> pages = SplitText(chosen, u"<p>");
    if (pages.empty()) pages.emplace_back();
    const std::u16string playerName = PlayerName();
    int speaker = request.speaker;
    for (std::u16string page : pages) {
        ManagerEventDetail line;
        line.language = Language();
        line.command = u"MSG";
        if (speaker == -1) {
            line.command = u"SYSTEM";
            // With speaker -1 only the first page is SYSTEM. Later pages are MSG with chara 0.
            speaker = 0;   // the later pages are plain lines without a speaker
        }
        line.face = request.face;
        line.read = 1;
        line.chara = speaker;
        // An empty name with a nonzero speaker takes the character's name from the data tables.
        // Otherwise request.name is used, even when empty.
        line.argument = request.name.empty() && speaker != 0 ? GadgetCharacter::GetCharaName(data, speaker) : request.name;
        line.large = 0;
        line.parenthesised = request.parenthesised;
        line.fileLine = KitRandom(1000);
        // Bracketing wraps the whole page in corner brackets, or in full-width parentheses when
        // parenthesised, and indents each line after a <br>.
        if (speaker != 0 && request.brackets) {
            // Kept whole however long the page is.
            page = FormatText(request.parenthesised ? u"\uFF08%s\uFF09" : u"\u300C%s\u300D", {page});
            ReplaceAll(page, u"<br>", u"<br>\u3000");
        }
        const std::vector<std::u16string> parts = SplitText(page, u"<br>");
        for (std::size_t i = 0; i < 3; ++i) {
            // Missing second and third lines become "-", which the log skips. Example: "A<br>B"
            // gives "A", "B", "-". Pieces past the third are dropped.
            line.lines[i] = i < parts.size() ? parts[i] : (i == 0 ? u"" : u"-");
            ReplaceAll(line.lines[i], u"<pl>", playerName.c_str());
        }
        line.talkFlag = request.talkFlag;
        line.showChara = request.showChara;
        line.voicePath = request.voice;
        EventCommandQueue.push_back(std::move(line));
    }
}

// The request's brackets, talkFlag, showChara and voice keep their defaults, so the talk has no
// voice path.
void ManagerEvent::QueueTalkWithoutVoice(const TalkNotice& notice) {
    TalkRequest request;
    request.text = notice.text;
    request.speaker = notice.speaker;
    request.face = notice.face;
    request.name = notice.name;
    QueueTalk(std::move(request));
}
