#pragma once
// The main window's actions, main menu, tool bars and popup menus, built as
// named objects; their handlers are wired by the window.

class QMainWindow;

class TToolBarSet final {
public:
    // Creates "ActionList1", "ActionList2", "MainMenu1", the four tool bars,
    // "pmRate" and "pmOrderGrid" as children of Window.
    static void Build(QMainWindow& window);
};
