// Keeps the engine library non-empty while the first subsystems land.
namespace kivra { const char* buildName() { return "Kivra"; } }
