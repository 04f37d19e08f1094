/*
 * Holds the complete user guide as one constant HTML page and writes it to a path given by the
 * caller. Nothing is filled in or computed: the text in kPage goes unchanged to writeText(), whose
 * result the caller gets back. The page carries its own style sheet and links only to its own
 * sections, so the single file is enough to show it. Its wording repeats button names, limits and
 * file names from the program, so a change there has to be made here by hand as well.
 */
#include "HelpPage.h"

#include "TextFile.h"

namespace qm::tools {

namespace {

// A raw string with the delimiter html: quotes and backslashes stand as they are, and only the
// closing parenthesis followed by html and a quote ends it. The doctype follows the opening
// parenthesis directly, so the page does not begin with an empty line. Characters that HTML treats
// as markup still need entities, also inside the pre blocks. The nine links in nav must match the
// ids of the nine h2 headings; a renamed id breaks its link without any error. The two USB ids
// occur twice, in the introduction and in the udev rule, and have to be changed together.
const char* const kPage = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>quillmap help</title>
<style>
  :root { color-scheme: dark; }
  body { margin: 0; background: #15171b; color: #e3e5e8; font: 15px/1.55 "DejaVu Sans", sans-serif; }
  header { background: #0f1114; border-bottom: 1px solid #2a2e35; padding: 22px 32px; }
  header h1 { margin: 0; font-size: 24px; }
  header h1 span { color: #ff8200; }
  header p { margin: 4px 0 0; color: #9aa0a9; }
  nav { padding: 12px 32px; border-bottom: 1px solid #22262c; font-size: 14px; }
  nav a { margin-right: 14px; }
  main { max-width: 860px; padding: 8px 32px 48px; }
  h2 { margin-top: 34px; padding-bottom: 4px; border-bottom: 1px solid #2a2e35; font-size: 19px; }
  h3 { font-size: 16px; margin-bottom: 4px; }
  a { color: #ff9b2e; }
  code, pre { font-family: "DejaVu Sans Mono", monospace; font-size: 13px; }
  code { background: #22252b; padding: 1px 5px; border-radius: 4px; }
  pre { background: #0e1013; border: 1px solid #2a2e35; border-radius: 6px; padding: 12px 14px; overflow-x: auto; }
  table { border-collapse: collapse; margin: 8px 0; }
  td, th { border: 1px solid #2a2e35; padding: 5px 10px; text-align: left; vertical-align: top; }
  th { background: #1c1f25; }
  .note { background: #221a10; border-left: 3px solid #ff8200; padding: 8px 14px; border-radius: 4px; }
</style>
</head>
<body>
<header>
  <h1><span>quillmap</span> help</h1>
  <p>Configuration utility for the Vantorex M88-RGB mechanical gaming keyboard</p>
</header>
<nav>
  <a href="#start">Getting started</a>
  <a href="#main">Main window</a>
  <a href="#keys">Key assignments</a>
  <a href="#macros">Macros</a>
  <a href="#lighting">Lighting</a>
  <a href="#profiles">Profiles</a>
  <a href="#update">Firmware update</a>
  <a href="#cli">Command line</a>
  <a href="#trouble">Troubleshooting</a>
</nav>
<main>

<h2 id="start">Getting started</h2>
<p>quillmap changes what the keys of your M88-RGB keyboard do, records macros, sets the
lighting and the USB report rate, and keeps everything in the keyboard's three onboard
profiles. The keyboard stores the settings itself, so they keep working on computers where
quillmap is not installed.</p>
<p>quillmap lives in the notification area (system tray). Double-click its icon, or choose
<b>Open</b> in its menu, to show the main window. Closing the window only hides it; choose
<b>Exit</b> in the tray menu to end the program. The window only opens while a keyboard is
connected.</p>
<p>Both keyboard variants are supported (USB ids <code>0c45:5004</code> and <code>320f:5000</code>).
To try the program without a keyboard, start it with <code>--demo</code>: it then talks to an
emulated keyboard that remembers what you apply.</p>

<h2 id="main">The main window</h2>
<table>
<tr><th>Area</th><th>What it does</th></tr>
<tr><td>Title bar</td><td>Help, the menu (restore or back up a configuration file, About, Exit),
minimize, and exit.</td></tr>
<tr><td>Profile 1 / 2 / 3</td><td>Switches the keyboard to that onboard profile. The pressed button,
with the lit bar under it, is the active profile. The arrows on either side switch to the
previous and the next profile.</td></tr>
<tr><td>Profiles</td><td>Opens the profile manager.</td></tr>
<tr><td>Macros</td><td>Opens the macro editor and assigns the chosen macro to G9.</td></tr>
<tr><td>Mode switch</td><td><b>Assign</b>: clicking a key opens its settings. <b>Mark</b>: clicking a
key marks or unmarks it.</td></tr>
<tr><td>Restore defaults</td><td>Puts the factory key assignments and lighting back on all three
profiles after asking.</td></tr>
<tr><td>Keyboard picture</td><td>Every key and the macro keys G1 to G9. Hover a key to see what it
is assigned to. The NUM, CAPS and SCRL lights above the numeric pad show your computer's Num Lock,
Caps Lock and Scroll Lock on an X11 desktop; on Wayland a program cannot read them, and they stay
dark.</td></tr>
<tr><td>Lighting panel</td><td>Effect, brightness, speed, direction, colours and the report
rate (see <a href="#lighting">Lighting</a>).</td></tr>
<tr><td>OK / Cancel / Apply</td><td><b>Apply</b> sends your key and macro changes to the keyboard.
<b>OK</b> applies and hides the window; <b>Cancel</b> hides it.</td></tr>
</table>
<p class="note">Key and macro changes reach the keyboard only when you press <b>Apply</b> (or
<b>OK</b>). Lighting and report-rate changes are sent at once.</p>

<h2 id="keys">Key assignments</h2>
<p>In <b>Assign</b> mode click a key of the keyboard picture. The key settings window has four
pages:</p>
<ul>
<li><b>Single key</b> &ndash; press the key this key should send, or choose a mouse function
(left, right or middle button, wheel up or down). <b>Clear</b> gives the key back its factory
function. The keyboard button opens the on-screen keyboard for keys your keyboard lacks.</li>
<li><b>Macro</b> &ndash; the key plays a recorded macro (see <a href="#macros">Macros</a>).</li>
<li><b>Multimedia</b> &ndash; play/pause, volume, mute, tracks, web and application keys.</li>
<li><b>Function</b> &ndash; a function of the keyboard itself, such as changing the lighting.
What each function does is defined by the keyboard's firmware.</li>
</ul>
<p>Press <b>OK</b>, then <b>Apply</b> in the main window. A key assigned to itself returns to
its factory function.</p>

<h2 id="macros">Macros</h2>
<p>A macro is a list of key presses and releases, each followed by a delay. The keyboard plays
it by itself, repeated as often as its <b>repeat count</b> says (1 to 255).</p>
<ol>
<li>Open the <b>Macro</b> page of a key (or the <b>Macros</b> button) and add a macro with
<b>+</b>. Type in the name box to rename it.</li>
<li>Press <b>Record</b>, type the keys, press <b>Stop recording</b>. With <b>Record delays</b>
on, the real pauses are kept; otherwise every action gets 50 ms.</li>
<li>Fix actions in place: click a selected row's key, direction or delay. Delays run from 0 to
40000 ms in steps of 10 ms. Move, delete or clear actions with the buttons.</li>
<li>Press <b>OK</b> and then <b>Apply</b> in the main window.</li>
</ol>
<p>Up to 100 macros fit in the list. If the keyboard's macro memory is too small, quillmap says
so and sends nothing; shorten or delete macros. When only the names do not fit, the macros are
stored without names.</p>

<h2 id="lighting">Lighting and report rate</h2>
<p>Switch the lighting panel on with its switch. Choose an effect in the list; the keyboard
picture shows a preview. Depending on the effect you can set brightness, speed, direction, a
colour or <b>Multicolor</b>. Every change is sent to the current profile immediately.</p>
<p><b>Custom (per key)</b> lets you colour each key: choose one of three colour layouts in the
list (type to rename it), pick a <b>Color</b> and click keys. With the second tool the keys take
the <b>Base color</b> and follow it when you change it later.</p>
<p>The <b>report rate</b> buttons set how often the keyboard reports to the computer. They work
whether or not the lighting panel is on.</p>

<h2 id="profiles">Profiles and backups</h2>
<p>The keyboard holds three onboard profiles; the <b>Profile</b> buttons switch between them.
The profile manager lists profile files (<code>.qmp</code>): check a row and press
<b>Apply</b> to make that profile active. <b>New</b> creates an empty profile file,
<b>Open</b> adds an existing one, <b>Remove</b> takes a row off the list (the file stays).</p>
<p>The main window's menu can <b>back up</b> the whole configuration to a <code>.qmp</code> file
and <b>restore</b> it later. quillmap keeps its own data here:</p>
<table>
<tr><td><code>~/.local/share/Vantorex M88-RGB Keyboard/</code></td><td>the profile cache
<code>$Profile0</code>, the per-key colours <code>UserDengColor_0..2.userd</code> and
<code>wskb.ini</code></td></tr>
<tr><td><code>~/.config/Vantorex M88-RGB Keyboard/registry.ini</code></td><td>the language
setting</td></tr>
<tr><td><code>~/.config/Quillmap_Norvane/</code></td><td>the profile list and editor
settings</td></tr>
</table>
<p>The <code>XDG_DATA_HOME</code> and <code>XDG_CONFIG_HOME</code> variables move these folders.</p>
<p><b>Automatic profile switching...</b> in the main menu and the tray menu switches the
profile by the application in front: add a rule (type the application's name, or pick one
that has a window open), choose its profile, and choose what every other application gets.
Nothing switches while changes wait to be applied or one of quillmap's dialogs is open; the
tray's tooltip says so.</p>

<h2 id="update">Firmware update</h2>
<p>quillmap does not flash firmware itself. In the firmware update window choose the
updater program supplied for your keyboard, ideally <b>Back up</b> first, then press
<b>Update</b>: the keyboard switches to its boot loader and the updater starts. The keyboard
disappears until the updater has finished.</p>
<p class="note">Only run updater programs you trust: quillmap starts the chosen file as it is.</p>

<h2 id="cli">Command line</h2>
<pre>quillmap              start in the notification area
quillmap --demo       use the emulated keyboard (--demo=A or --demo=B for a variant)
quillmap /Start       start hidden in the notification area
quillmap /Kill        end the running copy
quillmap --version    show the version (About shows it too)
quillmap-cli --help   list the commands of the command-line tool</pre>
<p><code>quillmap-cli</code> runs the same core without a window: it reads, backs up, restores
and applies configurations, switches profiles, sets the lighting and the report rate, and can
trace the traffic to the keyboard for diagnosis. It accepts <code>--demo</code> too, for example
<code>quillmap-cli --demo info</code>. Only one copy of the tray program runs per user; starting
it again shows the running copy.</p>

<h2 id="trouble">Troubleshooting</h2>
<h3>"No keyboard found" although it is plugged in</h3>
<p>On Linux an ordinary user may not open the keyboard's HID interfaces until a udev rule
grants access. quillmap ships the rule <code>70-quillmap.rules</code>; if your installation did
not install it, create <code>/etc/udev/rules.d/70-quillmap.rules</code> with:</p>
<pre># Vantorex M88-RGB: give the logged-in user access to the keyboard's command and
# event interfaces (USB interfaces 1 and 2), not to the one that carries the typing.
SUBSYSTEM!="hidraw", GOTO="quillmap_end"
ATTRS{idVendor}=="0c45", ATTRS{idProduct}=="5004", GOTO="quillmap_keyboard"
ATTRS{idVendor}=="320f", ATTRS{idProduct}=="5000", GOTO="quillmap_keyboard"
GOTO="quillmap_end"
LABEL="quillmap_keyboard"
SUBSYSTEMS=="usb", ATTRS{bInterfaceNumber}=="01", TAG+="uaccess"
SUBSYSTEMS=="usb", ATTRS{bInterfaceNumber}=="02", TAG+="uaccess"
LABEL="quillmap_end"</pre>
<p>The file name must sort before <code>73-seat-late.rules</code>, which turns the tag into
access rights. Then reload the rules and plug the keyboard in again:</p>
<pre>sudo udevadm control --reload-rules
sudo udevadm trigger</pre>
<p>Check with <code>ls -l /dev/hidraw*</code> and <code>getfacl /dev/hidrawN</code>: your user
should be listed. Do not run quillmap as root.</p>
<h3>Changes do not reach the keyboard</h3>
<p>Key and macro changes need <b>Apply</b>. If Apply reports that the macros are too long,
shorten them. Unplugging the keyboard while applying leaves the old configuration in place;
plug it in and apply again.</p>
<h3>The window does not open</h3>
<p>It opens only while a keyboard is connected. Check the tray icon: it changes when the
keyboard is found. Try <code>quillmap --demo</code> to check the program itself.</p>
<h3>Texts show "#Error"</h3>
<p>The language file <code>Lang0416.ini</code> next to the program is missing or damaged.
Reinstall quillmap.</p>

</main>
</body>
</html>
)html";

}  // namespace

// Writes the guide to the given path. The names the page uses for controls come from the tables in
// LanguageFile.cpp, for example "Restore defaults" (PROFILE_DEFAULT), "Record delays"
// (RECORD_DELAY) and the lighting effect "Custom (per key)" (mode 20). No code ties the two
// together, so a renamed text there leaves the guide describing a control that the user cannot
// find. The path is used as given: this function neither appends a file name nor creates a folder
// itself.
bool writeHelpPage(const std::string& path) {
    // The bool comes straight from writeText() and is the only report of a failed write made here,
    // so the caller has to look at it. The text has no placeholders and is not used as a format
    // string, which means a percent sign could be added to the page without escaping.
    return writeText(path, kPage);
}

}  // namespace qm::tools
