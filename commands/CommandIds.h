#pragma once

// Command numbers of menus, toolbars and context menus. They stay fixed: the frame layout
// stored in the profile and the grids' context menus refer to them.
namespace CommandId {
inline constexpr int Classification = 32920; // classification dialog 171
inline constexpr int Settings = 32927;       // system settings dialog 181
inline constexpr int Users = 32948;          // users dialog 192
inline constexpr int ArchiveAudit = 32970;   // the audit of the stored files (administrators)
inline constexpr int Search = 32933;         // archive search dialog 184
inline constexpr int OpenWebPage = 32934;    // a saved web page in a browser window
inline constexpr int SavePageToCard = 32935; // the browser window's page into the card
inline constexpr int Card = 32921;           // document card dialog 170
inline constexpr int Workflow = 32962;       // print-job workflow dialog 202
inline constexpr int FindInComputer = 32936; // search in the computer, dialog 185
// Row commands of the card dialog's grids, forwarded to it.
inline constexpr int ViewAttachment = 32928;
inline constexpr int DeleteAttachment = 32929;
inline constexpr int EnterText = 32964;
inline constexpr int ViewText = 32937;
inline constexpr int DeleteText = 32938;
inline constexpr int EditText = 32939;
inline constexpr int ReceivedFiles = 32954;  // the user's received-files window
inline constexpr int TextEditor = 32926;     // the outside text editor COM/textpad
inline constexpr int WorkspaceBar = 32949;   // show or hide the workspace bar
inline constexpr int MenuStyleDefault = 32846; // plain menus
inline constexpr int MenuStyleXP = 32847;      // XP-style menus
inline constexpr int FullScreen = 32872;       // full screen on/off
inline constexpr int PrintPreview = 32941;     // print preview of the active report
inline constexpr int Exit = 57665;             // close the main window, ending the program
// The daily path from the «أرشيف» menu and its keys.
inline constexpr int NewCard = 32981;            // the card dialog on a new card
inline constexpr int SaveCard = 32982;           // Add of a new card, Save of an edited one
inline constexpr int ArchiveSelected = 32983;    // the active basket's or sheet's chosen rows to the card
inline constexpr int NextBasketPage = 32984;     // the active basket's older page
inline constexpr int PreviousBasketPage = 32985; // the active basket's newer page
inline constexpr int HelpPage = 32986;           // the manual (the help page "Read me.mht" without it)
inline constexpr int SwitchUser = 32987;         // log out and in again without leaving the program
} // namespace CommandId

// Toolbar numbers, used as object names so the stored frame layout finds them again.
namespace ToolbarId {
inline constexpr int Archive = 178;
inline constexpr int Main = 128;
} // namespace ToolbarId
