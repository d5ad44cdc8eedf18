#pragma once
// The system's wallpapers, real photographs that tools/setup.sh installs (the package
// lomiri-wallpapers-16.04). The cases take them by name: other packages may put more pictures
// in the same folder, copies of these among them, which an import rightly skips.
#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace acceptance {

inline const std::filesystem::path kBackgrounds = "/usr/share/backgrounds";
// A blue sky over green grass and grey rock: colourful, but not garish.
inline const std::filesystem::path kMountains = kBackgrounds / "picosdeeuropa_by_Aitzol_Berasategi.jpg";
inline const std::filesystem::path kSunset = kBackgrounds / "sunset_by_Aitzol_Berasategi.jpg";

// The first `count` of the package's wallpapers that are there, in the order of their names.
inline std::vector<std::filesystem::path> Wallpapers(std::size_t count) {
    static constexpr std::array kNames = {"Bridge_by_Sander_Klootwijk.jpg",
                                          "Dragonfly_by_Bolly.jpg",
                                          "Picture_0B_by_freespace.jpg",
                                          "Picture_1A_by_freespace.jpg",
                                          "Wine_by_Jakkub_Mede.jpg",
                                          "aitzgorri_by_Aitzol_Berasategi.jpg",
                                          "analogpattern_by_Peter_Nerlich.jpg",
                                          "free_by_Peter_Nerlich.jpg",
                                          "friends_by_Aitzol_Berasategi.jpg",
                                          "greentock_by_Peter_Nerlich.jpg",
                                          "life_by_Aitzol_Berasategi.jpg",
                                          "picosdeeuropa_by_Aitzol_Berasategi.jpg",
                                          "seeding_by_Clements_Engelhardt.jpg",
                                          "sunset_by_Aitzol_Berasategi.jpg",
                                          "umang_by_Abhishek_Mudgal.jpg"};
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const char* name : kNames)
        if (found.size() < count && std::filesystem::is_regular_file(kBackgrounds / name, error))
            found.push_back(kBackgrounds / name);
    return found;
}

// Why a case that wants `count` wallpapers cannot run here, where `found` are.
inline std::string TooFewWallpapers(std::size_t count, std::size_t found) {
    return "it wants " + std::to_string(count) + " of the wallpapers of lomiri-wallpapers-16.04 in " +
           kBackgrounds.string() + " (tools/setup.sh installs them); this machine has " + std::to_string(found);
}

}  // namespace acceptance
