// Money: the funds and the debt, the investment funds that grow with won
// battles and pay out in the town, the inn's price and the loan.
#include <algorithm>
#include <cmath>
#include <vector>

#include "field/party/interface_player.h"
#include "field/party/player_fields.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/scene_gadget_set.h"
#include "framework/sound_set.h"
#include "kit/kit.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

// Funds are numbered 0 to 19. AdvanceFunds also grows fund 0, while rewards, gifts and income only
// read funds 1 to 19.
constexpr int kFundCount = 20;
constexpr int kFundMaxLevel = 10;
constexpr int kGiftRows = 200;
constexpr int kMaterialCount = 500;
constexpr int kFundRiseVoice = 40;
constexpr int kFundIncomeVoice = 44;
constexpr int kFundSound = 112;
constexpr int kMaterialSound = 9;

// Clamps to 0..kFundsCap before narrowing, so neither a negative total nor an overflow reaches the
// stored funds.
std::int32_t CapFunds(long long v) { return static_cast<std::int32_t>(std::clamp(v, 0LL, 1LL * kFundsCap)); }

// With no event manager the notice is dropped, though the caller's return value still reports it.
void Notice(ManagerEvent* event, const std::u16string& text) {
    if (event) event->QueueTalkWithoutVoice(TalkNotice{text, 51, 4, u""});
}

}  // namespace

// Zero or negative amounts are spending; positive ones are income. Spending uses funds first and
// moves any shortfall to the debt: funds 30 and amount -100 leave funds 0 and add 70 to the debt.
// Income sends a 60% share to the debt and the rest to funds. Amount 1000 with debt 400 gives
// share 600, so funds gain 400 + 200 and the debt becomes 0. With debt 800 the debt drops to 200
// and funds gain only 400.
void InterfacePlayer::AddFunds(int amount) {
    Player& player = PlayerBlock();
    std::int32_t& fundsRef = PlayerInt(player, PlayerCounter::Funds);
    std::int32_t& debtRef = PlayerInt(player, PlayerCounter::Debt);
    long long funds = fundsRef;
    // A negative stored debt is read as no debt.
    long long debt = std::max(0, debtRef);
    if (amount <= 0) {
        const long long cost = -static_cast<long long>(amount);
        if (funds >= cost) {
            funds -= cost;
        } else {
            // A negative stored balance is not charged again: only the part of the cost above a
            // positive balance is added to the debt.
            debt += cost - std::max(0LL, funds);
            funds = 0;
        }
    } else {
        // The share is truncated: amount 7 gives 4.2, so 4 goes to the debt and 3 to funds.
        const long long share = static_cast<long long>(amount * 0.6);
        const long long rest = amount - share;
        if (share < debt) {
            debt -= share;
            funds += rest;
        } else {
            funds += rest + (share - debt);
            debt = 0;
        }
    }
    fundsRef = CapFunds(funds);
    debtRef = Saturate(debt);
}

// Out-of-range fund numbers are ignored. The investment and the budget rise by the same amount,
// each capped at kFundsCap; the budget is what AdvanceFunds spends on points.
void InterfacePlayer::AddToFund(int fund, int amount) {
    if (fund < 0 || fund >= kFundCount) return;
    FundRecord& record = PlayerBlock().funds[fund];
    record.invested = static_cast<std::int32_t>(std::min<long long>(1LL * record.invested + amount, kFundsCap));
    record.budget = static_cast<std::int32_t>(std::min<long long>(1LL * record.budget + amount, kFundsCap));
}

// Brings loaded records back into range: level 0..10, threshold recomputed from that level, points
// 0..threshold, and income and investment no higher than kFundsCap.
void InterfacePlayer::ClampFundRecords() {
    for (FundRecord& fund : PlayerBlock().funds) {
        fund.level = std::clamp(fund.level, 0, kFundMaxLevel);
        fund.threshold = FundThreshold(fund.level);
        fund.points = std::clamp(fund.points, 0, fund.threshold);
        double& income = fund.accruedIncome;
        // The negated test is also true for NaN, the only value not equal to itself. NaN becomes
        // 0, and any other value above the cap becomes the cap.
        if (!(income <= kFundsCap)) income = income != income ? 0.0 : static_cast<double>(kFundsCap);
        fund.invested = std::min(fund.invested, kFundsCap);
    }
}

// Runs once per won battle. Every fund first accrues incomeRate percent of its investment, never
// holding more than the investment itself. Then a fund with budget left and points below its
// threshold spends budget for one point. The call ends by adding one to the victory counter that
// CollectFundIncome reads.
void InterfacePlayer::AdvanceFunds() {
    const ManagerGadgetData& data = *context.data;
    Player& player = PlayerBlock();
    for (int k = 0; k < kFundCount; ++k) {
        FundRecord& fund = player.funds[k];
        fund.accruedIncome += static_cast<double>(data.AchivementFund[k].incomeRate) * fund.invested / 100.0;
        if (fund.accruedIncome > fund.invested) fund.accruedIncome = fund.invested;
        if (fund.accruedIncome > kFundsCap) fund.accruedIncome = kFundsCap;
        // Income accrues before this check, so a fund whose budget is spent still earns.
        if (fund.budget <= 0) continue;
        const int level = std::clamp(fund.level, 0, kFundMaxLevel);
        const int threshold = FundThreshold(level);
        fund.threshold = threshold;
        if (fund.points >= threshold) continue;
        const double g = std::trunc((level + 1) * 11.11);
        // used is negative, so the budget shrinks. Level 0 gives g = 11 and -2 * 2^4 * 11 = -352
        // before division by the threshold; level 3 gives g = 44 and -55000. The division
        // truncates toward zero.
        const long long used = static_cast<long long>(-2.0 * std::pow(level + 2, 4) * g) / threshold;
        fund.budget = Saturate(1LL * fund.budget + used);
        ++fund.points;
    }
    std::int32_t& victories = PlayerInt(player, PlayerCounter::FundVictories);
    victories = Saturate(1LL * victories + 1);
}

// Raises by one level each fund 1..19 whose points reached its threshold and whose level is still
// below the maximum, restarting its points at 0. The voice and sound play once for the whole call,
// while a talk is queued for each fund. Returns true when something was announced.
bool InterfacePlayer::CollectFundRewards() {
    ManagerGadgetData& data = *context.data;
    Player& player = PlayerBlock();
    bool rose = false;
    for (int k = 1; k < kFundCount; ++k) {
        FundRecord& fund = player.funds[k];
        // The threshold is refreshed from the clamped level before the comparison, so a stale
        // stored threshold cannot decide the rise.
        fund.threshold = FundThreshold(std::clamp(fund.level, 0, kFundMaxLevel));
        if (fund.level < 0 || fund.level >= kFundMaxLevel || fund.points < fund.threshold) continue;
        if (!rose) {
            if (context.sceneGadget) context.sceneGadget->voiceCommon.Play(kFundRiseVoice);
            if (context.sound) context.sound->se.Play(kFundSound, 1.0);
        }
        rose = true;
        ++fund.level;
        fund.threshold = FundThreshold(fund.level);
        fund.points = 0;
        if (context.event) {
            TalkRequest talk;
            talk.text = FormatText(GetSystemMessage(96), {data.AchivementFund[k].GetText2()});
            talk.speaker = 0;
            talk.face = 0;
            talk.parenthesised = 0;
            talk.brackets = 1;
            talk.talkFlag = 0;
            talk.showChara = 1;
            context.event->QueueTalk(std::move(talk));
        }
    }
    if (!rose) {
        // A gift that waited for room goes out as soon as there is room,
        // also once no fund can rise any more. Its notice counts as this
        // check's announcement, so the income waits for the next one.
        return CollectFundGifts();
    }
    // A rise is saved before the gifts go out. The gifts' result is not needed, since the rise
    // already counts as the announcement.
    if (context.file) context.file->SaveSystem();
    CollectFundGifts();
    return true;
}

// Each gift row is paid at most once per fund and level, tracked by the fund's giftGranted byte,
// once the fund's level has reached the row's level. Rows with item 0 are marked granted silently;
// only item gifts set the returned flag.
bool InterfacePlayer::CollectFundGifts() {
    const ManagerGadgetData& data = *context.data;
    Player& player = PlayerBlock();
    bool announced = false;
    for (int j = 1; j < kGiftRows; ++j) {
        const AchivementFundGiftRow& gift = data.AchivementFundGift[j];
        if (!gift.valid) continue;
        // Only levels 1..10 have a gift byte, and only funds 1..19 exist.
        if (gift.fund < 1 || gift.fund >= kFundCount || gift.level < 1 || gift.level > kFundMaxLevel) continue;
        FundRecord& fund = player.funds[gift.fund];
        std::uint8_t& granted = fund.giftGranted[gift.level - 1];
        if (granted != 0 || fund.level < gift.level) continue;
        if (gift.item != 0) {
            // A full inventory keeps the gift waiting for a later check.
            if (item.AddItem(gift.item, true) == -1) continue;
            Notice(context.event, FormatText(GetSystemMessage(97), {data.UnitItem[gift.item].GetName()}));
            announced = true;
        }
        granted = 1;
    }
    return announced;
}

// Pays out every fund 1..19 holding at least 1.0 of accrued income as one sum through AddFunds, so
// 60% of it first goes to any debt. Then, once per game and only when the victory counter exceeds
// 5, it may give one random material.
bool InterfacePlayer::CollectFundIncome() {
    const ManagerGadgetData& data = *context.data;
    Player& player = PlayerBlock();
    long long total = 0;
    bool paid = false;
    for (int k = 1; k < kFundCount; ++k) {
        FundRecord& fund = player.funds[k];
        // Income below 1.0, and NaN, stays accrued for a later collection.
        if (!(fund.accruedIncome >= 1.0)) continue;
        // The double is capped before conversion so the cast to long long stays in range. The
        // fraction of each addition is dropped, so incomes of 2.7 and 3.6 pay 2 and then 5 in
        // total.
        total = static_cast<long long>(std::min(static_cast<double>(total) + fund.accruedIncome, 4.0e18));
        total = std::min<long long>(total, kFundsCap);
        fund.accruedIncome = 0.0;
        paid = true;
    }
    if (!paid) return false;
    if (context.sceneGadget) context.sceneGadget->voiceCommon.Play(kFundIncomeVoice);
    if (context.sound) context.sound->se.Play(kFundSound, 1.0);
    Notice(context.event, FormatText(GetSystemMessage(98), {static_cast<int>(total)}));
    AddFunds(static_cast<int>(total));
    if (context.file) context.file->SaveSystem();

    std::int32_t& victories = PlayerInt(player, PlayerCounter::FundVictories);
    std::uint8_t& giftTaken = player.gameFlags[GameFlag::MaterialGiftTaken];
    if (giftTaken != 0 || victories <= 5) return true;
    // The five victories and the flag are spent before any candidate is looked at. When no fund
    // has level 1 or no material matches, no material is given and the flag stays set.
    victories -= 5;
    giftTaken = 1;
    std::vector<int> funds;
    for (int k = 1; k < kFundCount; ++k)
        if (player.funds[k].level >= 1) funds.push_back(k);
    if (funds.empty()) return true;
    const int f = PickRandomInt(funds, false);
    const AchivementFundRow& fundRow = data.AchivementFund[f];
    // Materials up to twice the fund's level qualify: a level 3 fund reaches material level 6.
    const long long reach = 2LL * player.funds[f].level;
    std::vector<int> materials;
    for (int m = 0; m < kMaterialCount; ++m) {
        const UnitMaterialRow& row = data.UnitMaterial[m];
        if (!player.materials[m].obtained || !row.valid) continue;
        // A material whose category matches two of the fund's kinds is pushed twice, so it is
        // twice as likely to be picked.
        for (int c : {fundRow.materialKind1, fundRow.materialKind2, fundRow.materialKind3})
            if (c != 0 && c == row.category && row.level <= reach) materials.push_back(m);
    }
    if (materials.empty()) return true;
    const int n = static_cast<int>(KitRandom(3)) + 1;
    const int m = PickRandomInt(materials, false);
    MaterialRecord& record = player.materials[m];
    record.storedCount = Saturate(1LL * record.storedCount + n);
    record.obtained = 1;
    if (context.sound) context.sound->se.Play(kMaterialSound, 1.0);
    Notice(context.event, FormatText(GetSystemMessage(99), {fundRow.GetText2(), data.UnitMaterial[m].GetText3(), n}));
    return true;
}

// Only members in use whose current HP is 0 or less are charged. Level 10 and below cost 1 each.
// Above that, x = (level - 10) * 5 costs x times its square root, so level 30 gives x = 100 and a
// cost of 1000. A result of 0 means no one needs reviving.
int InterfacePlayer::CalcReviveCost() const {
    long long s = 0;
    for (const PlayerChara& m : PlayerBlock().roster) {
        if (CharaInt(m, CharaField::Status) != kMemberStatusInUse) continue;
        if (StatusValue(m, kStatusHp, StatusField::Current) > 0) continue;
        const long long level = CharaInt(m, CharaField::Level);
        if (level <= 10) {
            s += 1;
            continue;
        }
        const double x = static_cast<double>((level - 10) * 5);
        s = TruncSaturate(static_cast<double>(s) + std::sqrt(x) * x);
    }
    return Saturate(s);
}

// Starts at 1000 and adds x times its square root for x = 10 * level of every roster entry, in use
// or not. One member at level 10 gives 1000 + 1000 = 2000. The total is truncated after each
// member.
int InterfacePlayer::CalcLoanAmount() const {
    double s = 1000;
    for (const PlayerChara& m : PlayerBlock().roster) {
        // A negative stored level adds nothing rather than a root of a negative.
        const double x = 10.0 * std::max(0, CharaInt(m, CharaField::Level));
        s = TruncSaturate(s + std::sqrt(x) * x);
    }
    return static_cast<int>(s);
}
