// How a wave file is played: the flags the sound call takes.
#pragma once

constexpr unsigned SND_ASYNC = 0x0001;      // return at once, play in the background
constexpr unsigned SND_NODEFAULT = 0x0002;  // silence, not the default sound, without the file
constexpr unsigned SND_NOSTOP = 0x0010;     // drop the sound while another plays
constexpr unsigned SND_FILENAME = 0x00020000;  // the name is a file's path
