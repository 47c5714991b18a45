// Keeps the engine library non-empty before its first sources exist.
namespace zal { int engineLibraryAnchor = 0; }
