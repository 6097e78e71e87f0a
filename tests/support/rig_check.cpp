// Placeholder translation unit until the shared test helpers land.
namespace qv_test {
int rigCheck() { return 42; }
}  // namespace qv_test
