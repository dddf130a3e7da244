#pragma once
// The desktop behind the client's seams: links go to the system's default browser (only the
// http and https ones the URL opener lets through), text to the system clipboard. Installed
// once, with the first engine, unless a test or tool has set seams of its own.
namespace kes {

void installDesktopSeams();

} // namespace kes
