#include "platform/kits/games/games_screen.hpp"

#include <cstdio>
#include <ctime>

#include "platform/kits/games/games_services.hpp"
#include "platform/presentation/assets.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"

namespace sg {
namespace {

/// Drawn in front of the game's own GUI.
constexpr int kScreenDepth = -1000;
constexpr float kRowHeight = 34;               // pixels
constexpr float kMargin = 60;                  // pixels from the screen's edges
constexpr int kTitleSize = 30, kRowSize = 20;  // pixels
/// Every colour the screen draws with is its own: the GUI's tint and the skin are whatever the
/// scene's components left them at (a level's HUD may leave black text behind).
constexpr Color kPanelColor{0.1f, 0.11f, 0.13f, 1};
constexpr Color kTextColor{0.92f, 0.93f, 0.95f, 1};

/// The screen's own style for text of `size` pixels.
GuiStyle text_style(int size, TextAnchor alignment) {
  GuiStyle s;
  s.font_size = size;
  s.text_color = kTextColor;
  s.alignment = alignment;
  s.rich_text = false;  // titles and descriptions are shown as written
  return s;
}

// Gives the UTC day, so a time of 86400 reads "1970-01-02" whatever the device's time zone.
std::string date_text(int64_t t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm g{};
  gmtime_r(&tt, &g);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &g);
  return buf;
}

}  // namespace

SG_COMPONENT(GamesScreen);

std::vector<std::string> GamesScreen::rows() const {
  std::vector<std::string> out;
  if (!services) return out;
  if (services->screen() == "achievements") {
    for (const AchievementInfo& a : services->achievements()) {
      AchievementProgress p = services->progress(a.id);
      char pct[32];
      std::snprintf(pct, sizeof pct, "%.0f%%", p.percent);
      std::string row = a.title + " - " + a.description + " - ";
      row += p.unlocked()
                 ? "unlocked " + date_text(p.unlocked_at)
                 : (a.steps > 0 ? std::to_string(p.steps) + "/" + std::to_string(a.steps) : std::string(pct));
      out.push_back(std::move(row));
    }
  } else if (services->screen() == "leaderboards") {
    for (const LeaderboardInfo& b : services->leaderboards()) {
      out.push_back(b.title);
      int rank = 0;
      for (const ScoreEntry& e : services->scores(b.id))
        out.push_back("  " + std::to_string(++rank) + ". " + std::to_string(e.value) + "  " +
                      date_text(e.date));
      if (rank == 0) out.push_back("  no scores yet");
    }
  }
  return out;
}

const std::vector<std::string>& GamesScreen::shown_rows() {
  if (!rows_built_ || rows_revision_ != services->revision() || rows_screen_ != services->screen()) {
    rows_ = rows();
    rows_revision_ = services->revision();
    rows_screen_ = services->screen();
    rows_built_ = true;
  }
  return rows_;
}

void GamesScreen::on_gui() {
  if (!services) return;
  Gui& gui = gui_of(game());
  const Screen& screen = screen_of(game());
  float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  const int depth = gui.depth;
  const Color tint = gui.color;
  const bool under_ui = gui.under_ui;
  gui.depth = kScreenDepth;
  gui.under_ui = false;
  // An opaque panel: the menu beneath does not show through the list.
  gui.color = kPanelColor;
  gui.draw_texture(Rect{kMargin, kMargin, w - 2 * kMargin, h - 2 * kMargin},
                   assets_of(game()).texture("builtin:white").get());
  gui.color = Color::white();
  gui.label(Rect{kMargin, kMargin + 10, w - 2 * kMargin, 40},
            services->screen() == "achievements" ? "Achievements" : "Leaderboards",
            text_style(kTitleSize, TextAnchor::UpperCenter));
  const GuiStyle row = text_style(kRowSize, TextAnchor::UpperLeft);
  float y = kMargin + 70;
  for (const std::string& text : shown_rows()) {
    if (y + kRowHeight > h - kMargin - 60) break;
    gui.label(Rect{kMargin + 30, y, w - 2 * kMargin - 60, kRowHeight}, text, row);
    y += kRowHeight;
  }
  bool close = gui.button(Rect{w * 0.5f - 100, h - kMargin - 55, 200, 45}, "Close",
                          text_style(kRowSize, TextAnchor::MiddleCenter));
  gui.depth = depth;
  gui.color = tint;
  gui.under_ui = under_ui;
  if (close) services->close_screen();
}

}  // namespace sg
