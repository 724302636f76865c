// startup/startup.cpp: anchor of the startup library; its areas add their own sources.
namespace startup {
int libraryAnchor() { return 0; }
}  // namespace startup
