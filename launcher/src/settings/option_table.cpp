#include "settings/option_table.hpp"

#include <iterator>
#include <utility>

namespace settings {
namespace {

// The tables are laid out by hand, a row per line.
// clang-format off
// Choice lists. A numeric choice's name is the decimal writing of its own number.
namespace choice {

constexpr OptionChoice resolution[] = {
    {"3840x2400", 251660640}, {"3840x2160", 251660400}, {"3440x1440", 225445280}, {"2560x1600", 167773760},
    {"2560x1440", 167773600}, {"1920x1200", 125830320}, {"1920x1080", 125830200}, {"1680x1050", 110101530},
    {"1664x936", 109052840}, {"1280x800", 83886880}, {"1280x720", 83886800},
};
constexpr OptionChoice display_mode[] = {
    {"borderless", 1}, {"windowed", 0},
};
constexpr OptionChoice on_off[] = {
    {"off", 0}, {"on", 1},
};
constexpr OptionChoice frame_rate[] = {
    {"20", 20}, {"30", 30}, {"40", 40}, {"60", 60},
};
constexpr OptionChoice upscaler[] = {
    {"off", 0}, {"dlss", 1}, {"fsr", 2}, {"xess", 3},
};
constexpr OptionChoice upscaler_mode[] = {
    {"native", 1}, {"ultra quality", 0.77}, {"quality", 2.0 / 3.0}, {"balanced", 0.58}, {"performance", 0.5},
    {"ultra performance", 1.0 / 3.0},
};
constexpr OptionChoice sharpening[] = {
    {"off", 0}, {"0.1", 0.1}, {"0.2", 0.2}, {"0.3", 0.3}, {"0.4", 0.4}, {"0.5", 0.5}, {"0.6", 0.6},
    {"0.7", 0.7}, {"0.8", 0.8}, {"0.9", 0.9}, {"1", 1},
};
constexpr OptionChoice sharpener[] = {
    {"rcas", 0}, {"cas", 1},
};
constexpr OptionChoice neural_scale[] = {
    {"100%", 1}, {"75%", 0.75}, {"50%", 0.5},
};
constexpr OptionChoice frame_generation[] = {
    {"off", 0}, {"2x", 1}, {"3x", 2}, {"4x", 3},
};
constexpr OptionChoice frame_generator[] = {
    {"dlss", 1}, {"fsr", 2}, {"xess", 3},
};
constexpr OptionChoice reflex[] = {
    {"off", 0}, {"on", 1}, {"boost", 2},
};
constexpr OptionChoice texture_detail[] = {
    {"full", 0}, {"1 level down", 1}, {"2 levels down", 2},
};
constexpr OptionChoice fov[] = {
    {"70", 70}, {"71", 71}, {"72", 72}, {"73", 73}, {"74", 74}, {"75", 75}, {"76", 76}, {"77", 77},
    {"78", 78}, {"79", 79}, {"80", 80}, {"81", 81}, {"82", 82}, {"83", 83}, {"84", 84}, {"85", 85},
    {"86", 86}, {"87", 87}, {"88", 88}, {"89", 89}, {"90", 90}, {"91", 91}, {"92", 92}, {"93", 93},
    {"94", 94}, {"95", 95}, {"96", 96}, {"97", 97}, {"98", 98}, {"99", 99}, {"100", 100}, {"101", 101},
    {"102", 102}, {"103", 103}, {"104", 104}, {"105", 105}, {"106", 106}, {"107", 107}, {"108", 108},
    {"109", 109}, {"110", 110}, {"111", 111}, {"112", 112}, {"113", 113}, {"114", 114}, {"115", 115},
    {"116", 116}, {"117", 117}, {"118", 118}, {"119", 119}, {"120", 120},
};
constexpr OptionChoice draw_scale[] = {
    {"20%", 0.2}, {"30%", 0.3}, {"40%", 0.4}, {"50%", 0.5}, {"60%", 0.6}, {"70%", 0.7}, {"80%", 0.8},
    {"90%", 0.9}, {"100%", 1}, {"125%", 1.25}, {"150%", 1.5},
};
constexpr OptionChoice density[] = {
    {"0%", 0}, {"10%", 0.1}, {"25%", 0.25}, {"40%", 0.4}, {"50%", 0.5}, {"65%", 0.65}, {"75%", 0.75},
    {"85%", 0.85}, {"100%", 1}, {"125%", 1.25}, {"150%", 1.5},
};
constexpr OptionChoice scaling_mode[] = {
    {"1/1", 0}, {"1/2", 1}, {"2/3", 2}, {"3/4", 3}, {"4/5", 4}, {"5/6", 5}, {"7/8", 6}, {"9/10", 7},
    {"11/12", 8}, {"14/15", 9}, {"29/30", 10},
};
constexpr OptionChoice taa[] = {
    {"0", 0}, {"1", 1}, {"2", 2},
};
constexpr OptionChoice motion_blur_limit[] = {
    {"4", 4}, {"8", 8}, {"12", 12}, {"16", 16}, {"24", 24}, {"32", 32},
};
constexpr OptionChoice motion_blur_scale[] = {
    {"0.25", 0.25}, {"0.5", 0.5}, {"0.75", 0.75}, {"1", 1}, {"1.5", 1.5}, {"2", 2},
};
constexpr OptionChoice gamma[] = {
    {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}, {"9", 9},
    {"10", 10}, {"11", 11}, {"12", 12}, {"13", 13}, {"14", 14}, {"15", 15}, {"16", 16}, {"17", 17},
    {"18", 18}, {"19", 19}, {"20", 20}, {"21", 21}, {"22", 22}, {"23", 23}, {"24", 24}, {"25", 25},
    {"26", 26}, {"27", 27}, {"28", 28}, {"29", 29}, {"30", 30},
};
constexpr OptionChoice sync_interval[] = {
    {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4},
};
constexpr OptionChoice panel_scale[] = {
    {"75%", 0.75}, {"100%", 1}, {"125%", 1.25}, {"150%", 1.5}, {"200%", 2},
};
constexpr OptionChoice desired_fps[] = {
    {"30", 30}, {"40", 40}, {"60", 60},
};
constexpr OptionChoice quality[] = {
    {"low", 0}, {"medium", 1}, {"high", 2}, {"ultra", 3},
};
constexpr OptionChoice zero_to_three[] = {
    {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3},
};
constexpr OptionChoice distance[] = {
    {"0.25", 0.25}, {"0.5", 0.5}, {"0.75", 0.75}, {"1", 1}, {"1.5", 1.5}, {"2", 2}, {"4", 4},
};
constexpr OptionChoice tex_mat_high[] = {
    {"0.0625", 0.0625}, {"0.125", 0.125}, {"0.1875", 0.1875}, {"0.25", 0.25}, {"0.375", 0.375}, {"0.5", 0.5},
    {"1", 1},
};
constexpr OptionChoice tex_mat_med[] = {
    {"0.125", 0.125}, {"0.25", 0.25}, {"0.375", 0.375}, {"0.5", 0.5}, {"0.75", 0.75}, {"1", 1}, {"2", 2},
};
constexpr OptionChoice tex_lod[] = {
    {"0.5", 0.5}, {"1", 1}, {"1.5", 1.5}, {"2", 2}, {"3", 3}, {"4", 4}, {"8", 8},
};
constexpr OptionChoice tex_slod1[] = {
    {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"6", 6}, {"8", 8}, {"16", 16},
};
constexpr OptionChoice tex_slod2[] = {
    {"2", 2}, {"4", 4}, {"6", 6}, {"8", 8}, {"12", 12}, {"16", 16}, {"32", 32},
};
constexpr OptionChoice tex_slod3[] = {
    {"4", 4}, {"8", 8}, {"12", 12}, {"16", 16}, {"24", 24}, {"32", 32}, {"64", 64},
};
constexpr OptionChoice tex_slod4[] = {
    {"8", 8}, {"16", 16}, {"24", 24}, {"32", 32}, {"48", 48}, {"64", 64}, {"128", 128},
};
constexpr OptionChoice small_cull[] = {
    {"0", 0}, {"0.5", 0.5}, {"1", 1}, {"2", 2}, {"4", 4},
};
constexpr OptionChoice tex_upgrades[] = {
    {"1", 1}, {"2", 2}, {"5", 5}, {"10", 10}, {"20", 20}, {"40", 40},
};
constexpr OptionChoice zero_to_four[] = {
    {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4},
};
constexpr OptionChoice sharpen_intensity[] = {
    {"0", 0}, {"0.25", 0.25}, {"0.5", 0.5}, {"0.75", 0.75}, {"1", 1}, {"1.25", 1.25}, {"1.5", 1.5}, {"2", 2},
};
constexpr OptionChoice ssro_samples[] = {
    {"1", 1}, {"2", 2}, {"4", 4}, {"8", 8},
};
constexpr OptionChoice vehicle_lod_bias[] = {
    {"-1", -1}, {"-0.5", -0.5}, {"0", 0}, {"0.5", 0.5}, {"1", 1},
};
constexpr OptionChoice vehicle_hd_count[] = {
    {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"6", 6}, {"8", 8},
};
constexpr OptionChoice water_res_x[] = {
    {"256", 256}, {"512", 512}, {"1024", 1024}, {"2048", 2048},
};
constexpr OptionChoice water_res_y[] = {
    {"128", 128}, {"256", 256}, {"512", 512}, {"1024", 1024},
};
constexpr OptionChoice mip_bias[] = {
    {"-2", -2}, {"-1", -1}, {"-0.5", -0.5}, {"0", 0}, {"0.5", 0.5}, {"1", 1},
};

}  // namespace choice

using enum OptionKind;
using enum PictureEffect;
using enum GameValueType;
using enum ApplyClass;

// A row's variant byte.
template <class Variant>
constexpr std::uint8_t sub(Variant variant) {
    return std::to_underlying(variant);
}

// key, label, description; choices, kind, sub, record offsets, env, advanced, apply class, apply reason.
constexpr OptionSpec rows[] = {
    // 0
    {"resolution", "Resolution",
     "Output size the title renders at: its window, its back buffers and the targets sized from the output (the render size is a part of it).",
     choice::resolution, resolution, 0, 1620, 1624, "KELN_RESOLUTION", false, at_start, "the title makes its window and back buffers at this size once, at start"},
    // 1
    {"display_mode", "Window mode",
     "Borderless fills the screen without a window frame; Windowed shows the title in a normal window.",
     choice::display_mode, display_mode, 0, 0, 0, "KELN_DISPLAY_MODE", false, immediate, ""},
    // 2
    {"hdr", "HDR10",
     "Sends an HDR10 picture to a display that supports it; Windows HDR must be on. Takes effect at the next start.",
     choice::on_off, hdr, 0, 0, 0, "KELN_HDR", false, at_start, "the title queries HDR capability once at startup"},
    // 3
    {"frame_rate", "Frame-rate cap",
     "The highest frame rate the title runs at.",
     choice::frame_rate, game_field, sub(whole_value), 0, 0, "KELN_FRAME_RATE", false, immediate, ""},
    // 4
    {"upscaler", "Upscaler",
     "Game Default (TAAU) uses the game's upscaler. At 1920x1080 it renders at 1280x720. Select DLSS, FSR or XeSS to change the render scale.",
     choice::upscaler, upscaler, 0, 0, 0, "KELN_UPSCALER", false, deferred, ""},
    // 5
    {"upscaler_mode", "Upscaler mode",
     "How far below the output size the upscaler renders: Native renders at full size, Ultra Performance at a third of it. Lower modes run faster and look softer.",
     choice::upscaler_mode, upscaler_mode, 0, 0, 0, "KELN_UPSCALER_SCALE", false, deferred, ""},
    // 6
    {"upscaler_sharpening", "Upscaler sharpening",
     "How strongly the upscaled picture is sharpened; Off leaves it as the upscaler gives it.",
     choice::sharpening, upscaler_sharpening, 0, 0, 0, "KELN_SHARPENING", false, immediate, ""},
    // 7
    {"upscaler_sharpener", "DLSS sharpener",
     "The sharpening filter used with DLSS: RCAS or the softer CAS.",
     choice::sharpener, upscaler_sharpener, 0, 0, 0, "KELN_SHARPENER", false, immediate, ""},
    // 8
    {"ray_reconstruction", "Ray Reconstruction",
     "Replaces the title's ray-tracing denoiser with DLSS Ray Reconstruction for cleaner reflections and lighting. Needs an NVIDIA RTX card with DLSS as the upscaler.",
     choice::on_off, ray_reconstruction, 0, 0, 0, "KELN_RR", false, immediate, ""},
    // 9
    {"neural_rendering", "Neural Rendering (DLSS 5)",
     "Lets DLSS 5 neural rendering redraw the picture. Needs an NVIDIA card that supports DLSS 5.",
     choice::on_off, neural_rendering, 0, 0, 0, "", false, immediate, ""},
    // 10
    {"neural_rendering_scale", "Neural Rendering resolution",
     "The resolution neural rendering works at, as a share of the render size; lower is faster.",
     choice::neural_scale, neural_rendering_scale, 0, 0, 0, "", false, immediate, ""},
    // 11
    {"frame_generation", "Frame generation",
     "Adds generated frames between rendered ones: 2x doubles the frame rate you see, 3x and 4x need a card with multi-frame generation. Adds a little input latency.",
     choice::frame_generation, frame_generation, 0, 0, 0, "KELN_FRAME_GENERATION", false, immediate, ""},
    // 12
    {"frame_generator", "Frame generator",
     "Which technology makes the generated frames when frame generation is on. DLSS needs an NVIDIA RTX 40 series card or newer.",
     choice::frame_generator, frame_generator, 0, 0, 0, "KELN_FRAME_GENERATOR", false, immediate, ""},
    // 13
    {"reflex", "NVIDIA Reflex",
     "Lowers input latency on NVIDIA cards; Boost also keeps the card's clocks up.",
     choice::reflex, reflex, 0, 0, 0, "KELN_REFLEX", false, immediate, ""},
    // 14
    {"frame_warp", "Reflex 2 Frame Warp (Experimental)",
     "Shifts each finished frame to the latest mouse movement to cut latency further.",
     choice::on_off, frame_warp, 0, 0, 0, "", false, immediate, ""},
    // 15
    {"texture_detail", "Texture detail",
     "Loads textures at full size or one or two levels smaller, which saves video memory on cards that have little of it.",
     choice::texture_detail, texture_detail, 0, 0, 0, "KELN_TEXTURE_DETAIL", false, immediate, ""},
    // 16
    {"depth_of_field", "Depth of field",
     "The title's blur of near and far objects. Takes effect at the next start, when the shaders are translated.",
     choice::on_off, picture_effect, sub(depth_of_field), 0, 0, "KELN_DEPTH_OF_FIELD", false, at_start, "the title's shaders are translated with it once, at start"},
    // 17
    {"first_person", "First-person view",
     "Switches to the character's view on foot and while driving. F7 also toggles it. Game build 1.0.2.1 only.",
     choice::on_off, first_person, 0, 0, 0, "KELN_FIRST_PERSON", false, immediate, ""},
    // 18
    {"first_person_fov", "First-person FOV",
     "Field of view in degrees in the first-person view. Game build 1.0.2.1 only.",
     choice::fov, first_person_fov, 0, 0, 0, "", false, immediate, ""},
    // 19
    {"vignette", "Vignette",
     "The darkening towards the corners of the picture. Takes effect at the next start, when the shaders are translated.",
     choice::on_off, picture_effect, sub(vignette), 0, 0, "KELN_VIGNETTE", false, at_start, "the title's shaders are translated with it once, at start"},
    // 20
    {"aim_vignette", "Aim and speed vignette",
     "The darkened edges while aiming and at high speed. Takes effect at the next start, when the title's code is patched.",
     choice::on_off, picture_effect, sub(aim_vignette), 0, 0, "KELN_AIM_VIGNETTE", false, at_start, "the title's code is patched for it once, before it runs"},
    // 21
    {"dark_edges", "Dark screen edges",
     "The dark border the title draws around the picture. Takes effect at the next start, when the shaders are translated.",
     choice::on_off, picture_effect, sub(dark_edges), 0, 0, "KELN_DARK_EDGES", false, at_start, "the title's shaders are translated with it once, at start"},
    // 22
    {"heat_haze", "Heat haze",
     "The shimmer of hot air above roads and engines. Takes effect at the next start, when the shaders are translated.",
     choice::on_off, picture_effect, sub(heat_haze), 0, 0, "KELN_HEAT_HAZE", false, at_start, "the title's shaders are translated with it once, at start"},
    // 23
    {"draw_scale", "Draw distance scale",
     "How far away the world is drawn, as a share of the title's own distance. Higher values cost performance.",
     choice::draw_scale, draw_scale, 0, 0, 0, "KELN_DRAW_SCALE", false, immediate, ""},
    // 24
    {"crowd_density", "Crowd density",
     "How many people walk the streets, as a share of the title's own number.",
     choice::density, crowd_density, 0, 0, 0, "KELN_CROWD_DENSITY", false, immediate, ""},
    // 25
    {"traffic_density", "Traffic density",
     "How many vehicles drive the roads, as a share of the title's own number.",
     choice::density, traffic_density, 0, 0, 0, "KELN_TRAFFIC_DENSITY", false, immediate, ""},
    // 26
    {"scaling_mode", "Render scale (title's)",
     "The title's own render scale, as a fraction of the output size.",
     choice::scaling_mode, game_field, sub(whole_value), 0, 0, "", false, deferred, ""},
    // 27
    {"taa", "Temporal anti-aliasing",
     "The title's temporal anti-aliasing mode.",
     choice::taa, game_field, sub(whole_value), 0, 0, "", false, deferred, ""},
    // 28
    {"motion_blur", "Motion blur",
     "Blur of moving objects and of the camera's motion.",
     choice::on_off, game_field, sub(on_off_value), 0, 0, "", false, deferred, ""},
    // 29
    {"motion_blur_limit", "Motion blur limit",
     "The longest trail motion blur may draw.",
     choice::motion_blur_limit, game_field, sub(whole_value), 0, 0, "", false, immediate, ""},
    // 30
    {"motion_blur_scale", "Motion blur scale",
     "How strong motion blur is.",
     choice::motion_blur_scale, game_field, sub(fractional_value), 0, 0, "", false, immediate, ""},
    // 31
    {"gamma", "Gamma",
     "The picture's gamma, 2.4 at the title's default of 15 (gamma x 0.0533 + 1.6).",
     choice::gamma, game_field, sub(whole_value), 0, 0, "", false, immediate, ""},
    // 32
    {"sync_interval", "Sync interval",
     "How many display refreshes each frame is shown for.",
     choice::sync_interval, game_field, sub(whole_value), 0, 0, "", false, deferred, ""},
    // 33
    {"panel_scale", "Performance overlay size",
     "Size of the runtime's performance overlay.",
     choice::panel_scale, panel_scale, 0, 0, 0, "KELN_PANEL_SCALE", false, immediate, ""},
    // 34
    {"desired_fps", "Desired frame rate",
     "A frame rate the title keeps beside the cap; no reader of it was found.",
     choice::desired_fps, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 35
    {"directional_shadow_quality", "Sun shadow quality",
     "Quality of shadows cast by the sun.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, deferred, ""},
    // 36
    {"global_illumination_quality", "Global illumination quality",
     "Quality of light bounced off surfaces.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, deferred, ""},
    // 37
    {"graphics_quality_preset", "Graphics quality preset",
     "The title's overall quality preset.",
     choice::zero_to_three, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 38
    {"lighting_quality", "Lighting quality",
     "Quality of lighting.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 39
    {"local_shadow_quality", "Local shadow quality",
     "Quality of shadows cast by lamps and other nearby lights.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, deferred, ""},
    // 40
    {"mirror_quality", "Mirror quality",
     "Quality of mirrors.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, deferred, ""},
    // 41
    {"particle_quality", "Particle quality",
     "Quality of smoke, sparks and other particles.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 42
    {"reflection_quality", "Reflection quality",
     "Quality of reflections. Change it before you start: a crash was reported after changing it during play.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, at_start, "a crash was reported after changing reflections during play"},
    // 43
    {"subsurface_scatter_quality", "Subsurface scattering",
     "Quality of light passing under skin.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, deferred, ""},
    // 44
    {"tessellation", "Tessellation",
     "Quality of tessellated surfaces.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 45
    {"texture_quality", "Texture quality",
     "Quality of textures.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 46
    {"volumetrics_quality", "Volumetrics quality",
     "Quality of fog, clouds and other volumetric effects.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 47
    {"water_quality", "Water quality",
     "Quality of water.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 48
    {"async_compute_enabled", "Asynchronous compute",
     "Runs some graphics work side by side on the graphics card.",
     choice::on_off, game_field, sub(on_off_value), 0, 0, "", true, immediate, ""},
    // 49
    {"alpha_transmission", "Light through thin surfaces",
     "Quality of light shining through leaves, cloth and other thin surfaces.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 50
    {"bvh_quality", "Ray-tracing structure quality",
     "Quality of the structure ray tracing uses to find what a ray hits.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 51
    {"damage_models_enabled", "Damage models",
     "Shows damage on vehicles and objects.",
     choice::on_off, game_field, sub(on_off_value), 0, 0, "", true, immediate, ""},
    // 52
    {"decal_quality", "Decal quality",
     "Quality of decals such as dirt, marks and posters.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 53
    {"decoration_resolution_shift", "Decoration texture shift",
     "Makes the textures of decorations this many levels smaller.",
     choice::zero_to_three, game_field, sub(whole_value), 0, 0, "", true, deferred, ""},
    // 54
    {"deepsurface_quality", "Deep surface quality",
     "Quality of deep surfaces such as mud and snow.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, deferred, ""},
    // 55
    {"directional_screen_space_shadow_quality", "Sun screen-space shadows",
     "Quality of the fine sun shadows drawn from the screen image.",
     choice::zero_to_three, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 56
    {"fur_display_quality", "Fur display quality",
     "Quality of fur.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 57
    {"grass_lod", "Grass detail distance",
     "How far away grass is drawn in detail.",
     choice::distance, game_field, sub(fractional_value), 0, 0, "", true, immediate, ""},
    // 58
    {"hair_gpu_memory_budget", "Hair memory budget",
     "Video memory set aside for hair.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 59
    {"hair_simulation_quality", "Hair simulation quality",
     "Quality of hair movement.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 60
    {"lod_scale", "Object detail distance",
     "How far away objects keep their detail.",
     choice::distance, game_field, sub(fractional_value), 0, 0, "", true, immediate, ""},
    // 61
    {"tex_lod_scale_global", "Texture distance, all",
     "How far away all textures keep their detail.",
     choice::distance, game_field, sub(fractional_value), 0, 0, "", true, immediate, ""},
    // 62
    {"tex_lod_scale_mat_high", "Texture distance, high mat.",
     "How far away high-detail materials keep their texture detail.",
     choice::tex_mat_high, game_field, sub(fractional_value), 0, 0, "", true, immediate, ""},
    // 63
    {"tex_lod_scale_mat_med", "Texture distance, medium mat.",
     "How far away medium-detail materials keep their texture detail.",
     choice::tex_mat_med, game_field, sub(fractional_value), 0, 0, "", true, immediate, ""},
    // 64
    {"tex_lod_scale_mat_low", "Texture distance, low mat.",
     "How far away low-detail materials keep their texture detail.",
     choice::distance, game_field, sub(fractional_value), 0, 0, "", true, immediate, ""},
    // 65
    {"tex_lod_scale_buildings", "Texture distance, buildings",
     "How far away buildings keep their texture detail.",
     choice::distance, game_field, sub(fractional_value), 0, 0, "", true, immediate, ""},
    // 66
    {"tex_lod_scale_objects", "Texture distance, objects",
     "How far away objects keep their texture detail.",
     choice::distance, game_field, sub(fractional_value), 0, 0, "", true, immediate, ""},
    // 67
    {"tex_lod_scale_hd", "Texture distance, HD models",
     "How far away high-detail models keep their texture detail.",
     choice::distance, game_field, sub(fractional_value), 0, 0, "", true, immediate, ""},
    // 68
    {"tex_lod_scale_orphan_hd", "Texture distance, lone HD",
     "How far away high-detail models without a lower-detail version keep their texture detail.",
     choice::distance, game_field, sub(fractional_value), 0, 0, "", true, immediate, ""},
    // 69
    {"tex_lod_scale_lod", "Texture distance, distant",
     "How far away distant models keep their texture detail.",
     choice::tex_lod, game_field, sub(fractional_value), 0, 0, "", true, immediate, ""},
    // 70
    {"tex_lod_scale_slod1", "Texture distance, far 1",
     "How far away the nearest level of far scenery keeps its texture detail.",
     choice::tex_slod1, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 71
    {"tex_lod_scale_slod2", "Texture distance, far 2",
     "How far away the second level of far scenery keeps its texture detail.",
     choice::tex_slod2, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 72
    {"tex_lod_scale_slod3", "Texture distance, far 3",
     "How far away the third level of far scenery keeps its texture detail.",
     choice::tex_slod3, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 73
    {"tex_lod_scale_slod4", "Texture distance, far 4",
     "How far away the farthest level of far scenery keeps its texture detail.",
     choice::tex_slod4, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 74
    {"small_cull_threshold", "Small object cull size",
     "Objects smaller than this are not drawn; 0 draws everything.",
     choice::small_cull, game_field, sub(fractional_value), 0, 0, "", true, immediate, ""},
    // 75
    {"max_tex_upgrades_per_frame", "Texture upgrades a frame",
     "How many textures may be raised to higher detail in one frame.",
     choice::tex_upgrades, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 76
    {"texture_streaming_quality", "Texture streaming quality",
     "Quality of texture streaming.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 77
    {"lens_flares_screen_res_div_exponent", "Lens flare resolution shift",
     "Halves the resolution of lens flares this many times.",
     choice::zero_to_four, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 78
    {"ped_max_texture_quality", "People texture limit",
     "Highest texture quality for people.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 79
    {"ped_prop_max_texture_quality", "People props texture limit",
     "Highest texture quality for what people wear and carry.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 80
    {"pom_quality", "Parallax occlusion quality",
     "Quality of the depth effect on surfaces such as brick and cobblestone.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 81
    {"rt_directional_shadows", "Ray-traced sun shadows",
     "Quality of ray-traced shadows cast by the sun.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 82
    {"rt_local_shadows", "Ray-traced local shadows",
     "Quality of ray-traced shadows cast by nearby lights.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 83
    {"rt_lod_light_shadows", "Ray-traced distant lights",
     "Ray-traced shadows from distant lights.",
     choice::on_off, game_field, sub(on_off_value), 0, 0, "", true, immediate, ""},
    // 84
    {"rt_dynamic_shadows", "Ray-traced moving shadows",
     "Ray-traced shadows of moving objects.",
     choice::on_off, game_field, sub(on_off_value), 0, 0, "", true, immediate, ""},
    // 85
    {"shadow_alpha_shadow_quality", "See-through shadow quality",
     "Quality of shadows cast by fences, leaves and other see-through surfaces.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 86
    {"shadow_alpha_tinted_shadows", "Tinted see-through shadows",
     "Coloured shadows from tinted glass and other see-through surfaces.",
     choice::on_off, game_field, sub(on_off_value), 0, 0, "", true, immediate, ""},
    // 87
    {"shadow_grass_shadows", "Grass shadows",
     "Quality of shadows cast by grass.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 88
    {"shadow_long_shadows", "Long shadows",
     "Long shadows at sunrise and sunset.",
     choice::on_off, game_field, sub(on_off_value), 0, 0, "", true, immediate, ""},
    // 89
    {"shadow_particle_shadows", "Particle shadows",
     "Shadows cast by smoke and other particles.",
     choice::on_off, game_field, sub(on_off_value), 0, 0, "", true, immediate, ""},
    // 90
    {"shadow_soft_shadows", "Soft shadows",
     "Softness of shadow edges.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, deferred, ""},
    // 91
    {"sharpen_intensity", "Sharpening strength (adv.)",
     "Strength of the title's own sharpening.",
     choice::sharpen_intensity, game_field, sub(fractional_value), 0, 0, "", true, immediate, ""},
    // 92
    {"ssro_sample_count", "Screen-space samples",
     "Samples taken for screen-space effects; more look smoother and cost more.",
     choice::ssro_samples, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 93
    {"transfer_queues_enabled", "Transfer queues",
     "Uploads data to the graphics card on queues of its own.",
     choice::on_off, game_field, sub(on_off_value), 0, 0, "", true, immediate, ""},
    // 94
    {"tree_quality", "Tree quality",
     "Quality of trees.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 95
    {"tree_tessellation_enabled", "Tree tessellation",
     "Tessellation of trees.",
     choice::on_off, game_field, sub(on_off_value), 0, 0, "", true, immediate, ""},
    // 96
    {"imposter_quality", "Imposter quality",
     "Quality of the flat stand-ins drawn for far objects.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 97
    {"vehicle_lod_bias", "Vehicle detail bias",
     "Shifts the detail level of vehicles; 0 keeps the title's own.",
     choice::vehicle_lod_bias, game_field, sub(fractional_value), 0, 0, "", true, immediate, ""},
    // 98
    {"vehicle_max_texture_quality", "Vehicle texture limit",
     "Highest texture quality for vehicles.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 99
    {"vehicle_hd_count", "High-detail vehicles",
     "How many vehicles may be shown in high detail at once.",
     choice::vehicle_hd_count, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 100
    {"volumetrics_lighting_quality", "Volumetric lighting quality",
     "Quality of light in fog and other volumetric effects.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, deferred, ""},
    // 101
    {"volumetrics_raymarch_resolution_unclamped", "Volumetric full resolution",
     "Draws fog and other volumetric effects at full resolution.",
     choice::on_off, game_field, sub(on_off_value), 0, 0, "", true, deferred, ""},
    // 102
    {"water_lighting_quality", "Water lighting quality",
     "Quality of light on water.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, deferred, ""},
    // 103
    {"water_reflection_res_x", "Water reflection width",
     "Width of water reflections in pixels.",
     choice::water_res_x, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 104
    {"water_reflection_res_y", "Water reflection height",
     "Height of water reflections in pixels.",
     choice::water_res_y, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 105
    {"water_reflection_ssr", "Water screen-space reflection",
     "Reflections on water drawn from the screen image.",
     choice::on_off, game_field, sub(on_off_value), 0, 0, "", true, immediate, ""},
    // 106
    {"water_simulation_quality", "Water simulation quality",
     "Quality of water movement.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, deferred, ""},
    // 107
    {"water_surface_wave_sim_quality", "Water wave simulation",
     "Quality of waves on the water surface.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 108
    {"water_tessellation_quality", "Water tessellation",
     "Quality of tessellated water.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 109
    {"weapon_max_texture_quality", "Weapon texture limit",
     "Highest texture quality for weapons.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 110
    {"world_height_shadow_quality", "Height-map shadow quality",
     "Quality of shadows cast by hills and terrain.",
     choice::zero_to_three, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 111
    {"map_msaa", "Map multisampling",
     "Multisample anti-aliasing for the map.",
     choice::on_off, game_field, sub(on_off_value), 0, 0, "", true, immediate, ""},
    // 112
    {"vrs_enabled", "Variable-rate shading",
     "Shades parts of the picture that show little detail at a lower rate.",
     choice::on_off, game_field, sub(on_off_value), 0, 0, "", true, immediate, ""},
    // 113
    {"timecycle_quality", "Time-of-day quality",
     "Quality of time-of-day lighting and weather.",
     choice::quality, game_field, sub(whole_value), 0, 0, "", true, immediate, ""},
    // 114
    {"manual_mip_bias", "Texture level bias",
     "Shifts texture sharpness: negative values are sharper, positive values softer.",
     choice::mip_bias, game_field, sub(fractional_value), 0, 0, "", true, immediate, ""},
};

static_assert(std::size(rows) == 115);

// clang-format on
}  // namespace

std::span<const OptionSpec> option_table() { return rows; }

const OptionSpec* find_option(std::string_view key) {
    for (const auto& row : rows)
        if (row.key == key) return &row;
    return nullptr;
}

std::optional<std::string_view> default_detail(OptionKind kind) {
    switch (kind) {
        case upscaler_mode: return "performance";
        case reflex: return "on";
        case upscaler: return "DLSS where the card has it, else FSR";
        case upscaler_sharpening: return "0.2";
        case upscaler_sharpener: return "rcas";
        case ray_reconstruction: return "off";
        case neural_rendering: return "off";
        case neural_rendering_scale: return "100%";
        case frame_generation: return "off";
        case frame_generator: return "DLSS where the card has it, else FSR";
        case texture_detail: return "full";
        case first_person: return "off";
        case first_person_fov: return "game";
        case picture_effect: return "on";
        case display_mode: return "borderless";
        case hdr: return "off";
        case draw_scale: return "150%";
        case crowd_density: return "100%";
        case traffic_density: return "100%";
        case panel_scale: return "100%";
        case game_field:
        case resolution:  // launch-only
        case frame_warp:  // never sent
            return std::nullopt;
    }
    return std::nullopt;
}

common::json::Value list_option_definitions() {
    auto list = common::json::Value::array();
    for (const auto& row : rows) {
        if (row.kind == frame_warp) continue;
        common::json::Value def;
        def["key"] = row.key;
        def["label"] = row.label;
        def["description"] = row.description;
        auto names = common::json::Value::array();
        for (const auto& c : row.choices) names.push_back(c.name);
        def["choices"] = std::move(names);
        if (auto detail = default_detail(row.kind)) def["defaultDetail"] = *detail;
        else def["defaultDetail"] = nullptr;
        def["advanced"] = row.advanced;
        def["launchOnly"] = row.kind == resolution;
        list.push_back(std::move(def));
    }
    return list;
}

}  // namespace settings
