// Placeholder: replaced by the menu.
namespace rx {
int main() { return 0; }
}  // namespace rx
