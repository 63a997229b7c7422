// The whole game run headless in this thread (the logo, the start-up, the
// frame loop with its Escape and quit, the system save) while a road is
// played beside it from a second thread. The two take turns: the game parks
// in each presented frame's hook until the road asks for more frames, so the
// road reads and injects between frames as a replay script would, but can
// wait on what the game shows (a floor built, a dialog open) instead of on
// frame numbers. While a road plays, sample_game's frame helpers run the
// game's own frames.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/spine.h"
#include "kit/kit.h"
#include "tests/e2e/sample_game.h"

class WholeGame {
public:
    // Plays road beside the game started with the seed; the game is closed
    // once the road returns (or fails). GameMain's result.
    static int Play(std::uint32_t seed, const std::function<void()>& road) {
        WholeGame game;
        KitHeadlessOptions options;
        options.seed = seed;
        options.copyToWindow = false;
        KitEnableHeadless(options);
        KitSetPresentHook([&game](int) { game.Presented(); });
        sample_game::FrameRunner() = [&game](int n) { return game.Frames(n); };
        sample_game::FrameStepper() = [&game](int n) { game.Frames(n, false); };
        std::thread player([&game, &road] {
            game.WaitForTurn();
            road();
            game.Finish();
        });
        const int result = GameMain();
        game.GameEnded();
        player.join();
        sample_game::FrameRunner() = nullptr;
        sample_game::FrameStepper() = nullptr;
        return result;
    }

    // Play, in a fresh copy of the game folder made the working folder.
    static int PlayInAFreshFolder(std::uint32_t seed, const std::function<void()>& road) {
        ReplayFolder game;
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(game.path());
        const int result = Play(seed, road);
        std::filesystem::current_path(previous);
        return result;
    }

private:
    // The game thread, in each presented frame.
    void Presented() {
        std::unique_lock lock(mutex_);
        sample_game::FlipbookFrame();
        if (finished_ || --pending_ > 0) return;
        if (wantPicture_) KitReadBackScreen(shown_);
        roadTurn_ = true;
        turn_.notify_all();
        turn_.wait(lock, [this] { return !roadTurn_ || finished_; });
    }
    void GameEnded() {
        std::lock_guard lock(mutex_);
        gameOver_ = true;
        turn_.notify_all();
    }
    // The road thread: lets n frames run and returns the last one's picture
    // (empty once the game has ended by itself, or when no picture is wanted).
    std::vector<std::uint32_t> Frames(int n, bool picture = true) {
        std::unique_lock lock(mutex_);
        if (gameOver_ || n <= 0) return {};
        pending_ = n;
        wantPicture_ = picture;
        roadTurn_ = false;
        turn_.notify_all();
        turn_.wait(lock, [this] { return roadTurn_ || gameOver_; });
        if (gameOver_ || !picture) return {};
        for (auto& px : shown_) px &= 0xFFFFFF;
        return std::move(shown_);
    }
    void WaitForTurn() {
        std::unique_lock lock(mutex_);
        turn_.wait(lock, [this] { return roadTurn_ || gameOver_; });
    }
    void Finish() {
        std::lock_guard lock(mutex_);
        finished_ = true;
        if (!gameOver_) KitInjectQuit();
        turn_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable turn_;
    int pending_ = 1;   // the road starts on the first presented frame
    bool roadTurn_ = false, finished_ = false, gameOver_ = false, wantPicture_ = true;
    std::vector<std::uint32_t> shown_;
};
