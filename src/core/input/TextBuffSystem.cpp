/*
 * Keeps typed console input as a queue of pieces. add() gives Tab, Backspace, Enter and the up and
 * down arrows a piece of their own, and appends each printable code from 32 to 126 to the newest
 * run of typed characters. getText() hands out the oldest piece and removes it, unless that piece
 * is a run spelling a word token, which it splits. The on/off flag is separate from the queue and
 * is changed only by setOnOff().
 */
#include "core/input/TextBuffSystem.h"

#include "core/system/SystemSystem.h"

namespace {
constexpr unsigned kBackspace = 8;
constexpr unsigned kTab = 9;
constexpr unsigned kEnter = 13;
constexpr unsigned kUpArrow = 501;
constexpr unsigned kDownArrow = 503;

// Only the three word tokens can collide with typed text; "\n" and "\b" cannot, because add()
// never puts codes below 32 into a run.
bool isToken(const std::string& text) {
    return text == "UP" || text == "DOWN" || text == "TAB";
}
}

TextBuffSystem::TextBuffSystem() : onOff(true) {}

TextBuffSystem::~TextBuffSystem() = default;

void TextBuffSystem::systemStartup() {}

void TextBuffSystem::systemShutdown() {}

System::DependencyList TextBuffSystem::systemDependencies() {
    return DependencyList{ReflectorPtr(SystemSystem::staticType)};
}

void TextBuffSystem::doFrame() {}

void TextBuffSystem::add(unsigned key) {
    const char* token = nullptr;
    switch (key) {
        case kTab:
            token = "TAB";
            break;
        case kBackspace:
            token = "\b";
            break;
        case kEnter:
            token = "\n";
            break;
        case kUpArrow:
            token = "UP";
            break;
        case kDownArrow:
            token = "DOWN";
            break;
        default:
            break;
    }
    if (token) {
        pending.push_back(Piece{token, true});
        return;
    }
    // Codes that have no token and are not printable ASCII are dropped here, for example 500 or
    // 127.
    if (key < 32 || key > 126)
        return;
    // A character joins the last piece only when that piece is a run, so "a", Enter, "b" queue as
    // "a", "\n", "b".
    if (pending.empty() || pending.back().token)
        pending.push_back(Piece{std::string(), false});
    pending.back().text.push_back(static_cast<char>(key));
}

String TextBuffSystem::getText() {
    if (pending.empty())
        return String();

    Piece& oldest = pending.front();
    if (!oldest.token && isToken(oldest.text)) {
        // Typed characters that spell a token: the first goes alone, the rest
        // (which no longer spells one) stays the oldest piece.
        const String first = String::copyFrom(oldest.text.substr(0, 1).c_str());
        // The remainder stays at the front in place: a run "TAB" gives "T" now and "AB" on the
        // next call.
        oldest.text.erase(0, 1);
        return first;
    }
    const String text = String::copyFrom(oldest.text.c_str());
    pending.pop_front();
    return text;
}

void TextBuffSystem::clear() {
    pending.clear();
}

void TextBuffSystem::setOnOff() {
    onOff = !onOff;
}

bool TextBuffSystem::getOnOff() {
    return onOff;
}
