#pragma once

#include <string>
#include <vector>

// What the window's command line asks for, read before anything looks for a
// display. Beside its own --help and --version the window takes only Qt's
// options (-style fusion, -platform xcb, …), which Qt reads itself.
struct WindowArguments {
    enum class Action { OpenWindow, Help, Version, Refuse };
    Action action = Action::OpenWindow;
    // For Refuse: the one line that says why, without the program's name.
    std::string refusal;
};

// The arguments after the program's name.
WindowArguments readWindowArguments(const std::vector<std::string>& arguments);
