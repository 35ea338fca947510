// The game in a terminal window of its own, as the desktop entry starts it: the window opens
// at the terminal's default size, often a row short, and closes as soon as the game ends.
// So the game asks for a size it can be played in, and keeps its last words on the screen
// until a key.
#pragma once

namespace rx::own_window {

// Asks the terminal on tty to grow to at least rows x cols, where it is smaller: by the
// window-size control sequence (CSI 8 ; rows ; cols t), which many terminals follow (xterm
// only with its window operations allowed), and by asking the X server directly for the
// terminal's window (WINDOWID), which xterm follows in its default settings. Waits
// up to wait_ns for the resize to be signalled (SIGWINCH, through the signals' wake-up pipe
// at wake_fd); the host reads the new size then.
void ask_for_size(int tty, int rows, int cols, int wake_fd, long long wait_ns);

// After the farewell and whatever followed it: a line saying that a key closes the window,
// and the wait for that key on the terminal, in a mode without echo. Keys typed before the
// line are not taken. A signal that ends the program ends the wait, with the terminal's mode
// given back, and then the program by that signal. Returns at once without a terminal.
void keep_until_a_key();

}  // namespace rx::own_window
