#pragma once
// The whole game on the headless platform, with the real layout and art,
// driven the way a child plays: script commands through real hit testing.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/script.hpp"
#include "platform/event_log.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/media/raster_memo.hpp"
#include "shell/root_scene.hpp"

namespace popjoy::test {

class Game {
public:
    explicit Game(PlatformOptions options = {}, bool with_game = true)
        : m_platform(std::make_unique<HeadlessPlatform>(with_art(std::move(options)))),
          m_app(std::make_unique<App>(*m_platform, with_game ? default_assets_dir() : demo_assets_dir(), with_game)),
          m_runner(*m_app) {}

    static PlatformOptions with_art(PlatformOptions o) {
        if (o.ad_art_dir.empty()) o.ad_art_dir = (default_assets_dir() / "ads").string();
        o.keep_events = EventLog::everything;  // tests read back every effect
        if (!o.raster_memo) o.raster_memo = shared_rasters();
        return o;
    }
    // One per test process: a table that launches a game a row pays for the art once.
    static std::shared_ptr<RasterMemo> shared_rasters() {
        static auto memo = std::make_shared<RasterMemo>();
        return memo;
    }
    static PlatformOptions in(const std::filesystem::path& storage, std::string ads = "none") {
        PlatformOptions o;
        o.storage_dir = storage;
        o.ads = std::move(ads);
        return o;
    }

    Game& launch() {
        m_app->start();
        return *this;
    }
    // Launch and play the intro through to the title.
    Game& to_title() {
        launch();
        wait(68);
        EXPECT_EQ(screen(), "awal");
        return *this;
    }

    // One script line, as a test would type it; a failing line fails the test.
    Game& run(const std::string& line) {
        std::string error;
        auto command = parse_command(line, 0, &error);
        EXPECT_TRUE(command) << error;
        if (command) {
            std::ostringstream out;
            EXPECT_TRUE(m_runner.execute(*command, out, &error)) << line << ": " << error;
        }
        return *this;
    }
    Game& wait(int ticks) { return run("wait " + std::to_string(ticks)); }
    Game& tap(const std::string& name) { return run("tap " + name); }
    Game& touch(const std::string& name) { return run("touch " + name); }
    Game& back_key() { return run("key back"); }

    std::string screen() const { return m_app->scene().label(); }
    DisplayObject* object(const std::string& name) const { return m_app->scene().placed(name); }
    nlohmann::json dump() const { return m_runner.dump(); }

    std::vector<nlohmann::json> events(std::string_view type) const { return m_platform->log().of_type(type); }
    std::vector<std::string> traces() const {
        std::vector<std::string> out;
        for (auto& e : events("trace")) out.push_back(e["text"]);
        return out;
    }
    std::vector<std::string> screens() const {
        std::vector<std::string> out;
        for (auto& e : events("screen")) out.push_back(e["label"]);
        return out;
    }
    void clear_log() { m_platform->log().clear(); }

    HeadlessPlatform& platform() { return *m_platform; }
    App& app() { return *m_app; }
    RootScene& root() { return *m_app->game(); }

private:
    std::unique_ptr<HeadlessPlatform> m_platform;
    std::unique_ptr<App> m_app;
    ScriptRunner m_runner;
};

}  // namespace popjoy::test
