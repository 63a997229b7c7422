// The main scene: hosts the town, the dungeon and the battle, and draws the
// frame they share: the side panel, the field fade, the place name, the play
// time and the funds. The mode is never stored; every call decides it afresh
// from the shared state.
#pragma once

#include <utility>

#include "field/battle/interface_battle.h"
#include "field/battle/interface_battle_phase.h"
#include "field/dungeon/interface_dungeon.h"
#include "field/town/interface_town.h"
#include "framework/scene_base.h"
#include "framework/ui_button.h"
#include "menus/town/menu_main_dungeon_list.h"
#include "menus/town/menu_main_fund_list.h"
#include "menus/town/menu_main_item_list.h"
#include "menus/town/menu_main_side.h"

class SceneMain : public SceneBase {
public:
    enum class Mode { Town, Dungeon, Battle };
    // The sheet of the field's frame, loaded on its first frame.
    static constexpr int kFrameSheet = 7;
    static constexpr int kOpeningPlace = 1;   // the town place the scene opens on
    // The music of town places 1..4, whatever their rows name.
    static constexpr int kPlaceMusic[5] = {0, 38, 39, 40, 38};
    // The picture whose opaque pixels are the field window the field is drawn in.
    static constexpr int kWindowMask = 893;
    // The pictures round the field, drawn every frame in this order:
    // DesignScreenChild rows and the picture each shows (-1: the row's own).
    // The first goes under the side panel, the rest over the field.
    static constexpr std::pair<int, int> kFramePictures[] = {{296, -1}, {292, -1}, {316, -1},
                                                            {300, 172}, {300, 170}, {295, -1}};

    void Reset() override;
    // Always busy: the scenes below it get no input.
    bool Command(int code) override;
    void Draw() override;
    bool DrawReadsScreen() const override;
    void Open() override;

    // Battle while one runs, dungeon while one is entered, town otherwise.
    Mode CurrentMode() const;
    // CurrentDungeon, read as the town when it names no dungeon.
    int DungeonId() const;

    // One of the four town pictures.
    struct TownPicture {
        int x = 1000;
        int y = 1000;
        int alpha = 0;
    };

    // The periodic town check: events by place, joining members, episodes,
    // achievements and fund notices. True when something started or was announced.
    bool CheckTownEvents();
    // The rank picture of a family badge by family level, and the picture
    // over it (0: none).
    static int FamilyRankPicture(int level);
    // The EventChara row standing at a town place for block p: the leader
    // at place 1 while alive, else the place's host; 0 for nobody.
    static int TownPlaceChara(const ManagerGadgetData& data, const Player& p, int place, bool leaderAlive);
    // The backdrop and standing picture the town will show first for block
    // p, decoded and made over the frames while the game that enters the
    // town with it is being chosen, so its first frames only draw them.
    static void AskTownPicturesAhead(ManagerGraphic& graphic, const ManagerGadgetData& data, const Player& p);
    static int FamilyRankOverlay(int level);
    // Whether town command row p is offered now.
    bool IsCommandOffered(int p) const;

    InterfaceTown town;
    MenuMainSide side;
    MenuMainDungeonList dungeonList;
    MenuMainItemList itemList;
    MenuMainFundList fundList;
    InterfaceDungeon dungeon;
    InterfaceBattle battle;
    InterfaceBattlePhase battlePhase;   // the battle's phases and input
    UIButton toolButtons[6];
    UIButton actionButtons[2];
    UIButton familyBadges[8];
    UIButton figureButtons[3];
    UIButton equipmentButtons[4];
    UIButton skillActionButtons[3];
    UIButton classButtons[2];
    UIButton abilityButtons[6];
    UIButton placeButtons[4];
    UIButton commandButtons[30];

    int dialogCountdown = 0;
    // The look of the member being remade, which is set to 0 while the
    // character dialog is open so that the member's own look can be chosen.
    int remakeLook = 0;
    int memberPanelSlide = -1000;
    bool PortraitAdjustMode = false;
    TownPicture townPictures[4];
    int placeSlide[4] = {};
    int commandSlide[30] = {};
    int shownFunds = 0;
    int townCheckCountdown = 60;

private:
    // Arrow keys move the selected member's portrait; Decide ends it.
    void PortraitStep(int code);
    // A side member's formation button: true when one was focused.
    bool SideMemberDecide();
    // The pointer is on one of the scene's buttons (the side panel's among them).
    bool PointerOnButton() const;
    // Town mode: the tick, Decide, Cancel and the wheel.
    void TownInput(int code);
    void TownTick();
    void TownDecide();
    void TownCancel();
    void TownWheel(int code);
    // The side menu the current town command holds open, or null.
    MenuBaseProject* OpenSideMenu();
    void CommandStep();
    void InnStep();
    void LoanStep();
    // The member panel (list 58): its Decide and the wheel on the abilities.
    void MemberPanelDecide();
    bool MemberPanelWheel(int code);
    void MemberMenuStep(PlayerChara& u, int u_index);
    // A yes/no question on the choice selecter; 0 while it is open.
    int AskYesNo(int text, int yes = 156, int no = 157);
    void Alert(int text);
    void OpenScene(int sceneId);
    int& TownCommand() { return record->cursor[59][0]; }   // a TownPlaceCommand id, -1 none
    int& SideMemberCursor() { return record->cursor[57][0]; }
    void DrawTown();
    void DrawTownPictures();
    // The event characters' list; the dungeon view draws it too.
    void DrawEventCharacters();
    void DrawMemberPanel();
    void DrawPlacesAndCommands();
    // Places 2..4 stay hidden until their opening event has been seen.
    bool PlaceGateOpen() const;
    void DrawFieldFade();
    // kFramePictures[n].
    void DrawFramePicture(int n);
    // kFramePictures from the second on; the resident sheet after the second.
    void DrawFrameImages();
    void DrawPlaceName();
    void DrawPlayTime();
    void DrawFunds();
    // A number at a layout element, with the element's digit set and width.
    void DrawLayoutNumber(int child, int value);
};
