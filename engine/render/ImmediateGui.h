// The immediate-mode pass: behaviours draw screen-space quads, text areas and
// one-line text fields from their gui() callback, once a frame after the 3D.
// Coordinates are screen pixels with the origin at the top left. What the
// pass asks for is drawn at the end of the frame; headless runs keep the
// controls' state (focus, caret, typed text) and draw nothing.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Subsystem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Texture;

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool contains(Vec2 p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
};

namespace gui {

// Repaint on every pass; KeyDown when a key went down this frame and no
// control took it (a focused text field takes the keys it edits with).
enum class EventType { Repaint, KeyDown, Used };
struct Event {
    EventType type = EventType::Repaint;
    std::string key; // KeyDown: the first key that went down this frame
};

const Event& currentEvent();
// Pixels of what the pass draws into.
Vec2 screenSize();
// The texture (white when null) times the colour, alpha-blended over the rect.
void drawTexture(const Rect& rect, const std::shared_ptr<Texture>& texture, Color color = Color());
// A box showing the text, wrapped at the box's width and clipped to it.
void textArea(const Rect& rect, const std::string& text);
// A one-line field editing `text`; returns the text after this frame's typing.
// Clicking it gives it the keyboard; `name` lets focusControl() find it.
std::string textField(const Rect& rect, const std::string& text, const std::string& name = "");
// Gives the keyboard to the named text field ("" takes it away). Characters
// typed in the frame the keyboard moved are not taken.
void focusControl(const std::string& name);
// The name of the text field holding the keyboard ("" when none or unnamed).
std::string focusedControl();

} // namespace gui

// What the pass draws: triangles in screen pixels, in batches of one texture
// and one clip rect each.
struct GuiVertex {
    float x, y, u, v;
    float r, g, b, a;
};
struct GuiBatch {
    std::shared_ptr<Texture> texture; // null: white
    Rect clip;                        // empty: none
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};
struct GuiMesh {
    std::vector<GuiVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<GuiBatch> batches;
    bool empty() const { return indices.empty(); }
};

class ImmediateGui : public Subsystem {
public:
    ImmediateGui();
    ~ImmediateGui() override;
    ImmediateGui(const ImmediateGui&) = delete;
    ImmediateGui& operator=(const ImmediateGui&) = delete;

    // The pass's state for this runtime, or null when the module is absent.
    static ImmediateGui* current();

    void beginFrame() override;
    void endFrame() override;
    void overlay() override;
    // After input, so this frame's keys are known.
    int order() const override { return -90; }

    const gui::Event& event() const { return pEvent; }
    Vec2 screenSize() const;
    void drawTexture(const Rect& rect, const std::shared_ptr<Texture>& texture, Color color);
    void textArea(const Rect& rect, const std::string& text);
    std::string textField(const Rect& rect, const std::string& text, const std::string& name);
    void focusControl(const std::string& name);
    std::string focusedControl() const;
    // Byte offset of the caret in the focused field's text.
    size_t caret() const { return pCaret; }

    // The mesh of the last pass (tests); empty headless.
    const GuiMesh& lastMesh() const { return pLastMesh; }

    struct Font;

private:
    struct Command {
        enum class Kind { Quad, Text, Field };
        Kind kind = Kind::Quad;
        Rect rect;
        std::shared_ptr<Texture> texture;
        Color color;
        std::string text;
        bool focused = false;
        size_t caret = 0;
    };
    bool pDrawing() const;
    void pBuild(GuiMesh& mesh);

    gui::Event pEvent;
    std::vector<Command> pCommands;
    // Controls are known by name, or by their place in the pass.
    int pFieldIndex = 0;
    std::string pFocus;      // "" none
    bool pFocusSeen = false; // the focused field was drawn in this pass
    uint64_t pFrame = 0;
    uint64_t pFocusFrame = 0; // the frame focus last changed in
    size_t pCaret = 0;
    bool pClicked = false; // a press began this frame, at pClick
    Vec2 pClick{0};
    bool pClickClaimed = false;
    GuiMesh pLastMesh;
    std::unique_ptr<Font> pFont;
};

} // namespace engine
