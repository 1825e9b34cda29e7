#pragma once

namespace testsupport
{
// Two animation widgets side by side on a 1000 x 600 layout area: Rings with the widget
// defaults but an amber palette at (50, 60, 400, 300), and a borderless Matrix with a larger
// corner and a transparent background at (550, 60, 400, 300). "plain" is an ordinary entry
// between them in the root.
inline constexpr auto twoWidgetLayout = R"({
  "rings":  { "widget": "AnimWidget", "x": 0.05, "y": 0.1, "w": 0.4, "h": 0.5,
              "animType": 8, "colour1": "ffff6600", "colour2": "ffffaa00", "colour3": "ffff2200" },
  "plain":  { "x": 0.5, "y": 0.8, "w": 0.1, "h": 0.1 },
  "matrix": { "widget": "AnimWidget", "x": 0.55, "y": 0.1, "w": 0.4, "h": 0.5,
              "animType": 49, "border": false, "corner": 12, "transpBg": true, "speed": 1.5,
              "colour1": "ff00ff41", "colour2": "ff00cc33", "colour3": "ff00ff88", "bg": "ff000d00" }
})";
} // namespace testsupport
