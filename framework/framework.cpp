// framework/framework.cpp: anchor of the framework library; its areas add their own sources.
namespace framework {
int libraryAnchor() { return 0; }
}  // namespace framework
