#pragma once

// ImageMagick for this program: started once per process, under the program's own security
// policy on top of the system's. The policy refuses the coders that read other files, fetch
// from the network, run scripts or render text and vector drawings (SVG, MVG, MSL, TEXT,
// LABEL, URL, EPHEMERAL, ... and every delegate program), and file lists ("@name"), so that
// even a picture handed to the wrong coder cannot make the library read anything but its
// bytes. Pictures are still always read with their coder fixed by the caller.
//
// Call initialise() before any other ImageMagick or libvips call of the process (libvips
// carries an ImageMagick loader that would start the library without the policy). The first
// call may come from any thread; later calls return at once.
namespace MagickSetup {

void initialise();

// Whether the program's policy is in force: reading SVG is refused.
bool policyInForce();

} // namespace MagickSetup
