// The anchor of the start-up, memory and idle figures: the least a program of
// the table's kind does before its first frame. It opens a 1024 x 768 window
// with SDL2, draws one line of Chinese text with SDL2_ttf, presents it, and
// then waits on events until it is closed (or for the seconds given).
//
//   anchor_window [SECONDS] [FONT] [TICK_MS] [FRAMES] [WIDTHxHEIGHT]
//
// With TICK_MS it also wakes every TICK_MS milliseconds and does nothing (a
// poll() that times out): the floor of what a periodic tick costs on the
// machine, beside the table's 50 ms main tick. With FRAMES it draws and
// presents that many more whole frames and logs what each took ("paint
// anchor MICROSECONDS"): the least a repaint of the window costs.
//
// TARNEL_FRAME_LOG names a file that gets "present anchor MICROSECONDS" (the
// time of day of the first present), as the table client writes it, and
// "first anchor MICROSECONDS", what the first frame took from the clear to
// the end of its present: the least a first paint of a window of that size
// costs on the machine (WIDTHxHEIGHT, 1024x768 unless given).
#include <SDL.h>
#include <SDL_ttf.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 0;
  const char* font = argc > 2 && *argv[2] ? argv[2] : "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  const int tickMs = argc > 3 ? std::atoi(argv[3]) : 0;
  const int frames = argc > 4 ? std::atoi(argv[4]) : 0;
  int width = 1024, height = 768;
  if (argc > 5 && (std::sscanf(argv[5], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)) {
    std::fprintf(stderr, "anchor_window: a size is WIDTHxHEIGHT\n");
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) {
    std::fprintf(stderr, "anchor_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("anchor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  TTF_Font* face = TTF_OpenFont(font, 16);
  if (!renderer || !face) {
    std::fprintf(stderr, "anchor_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Surface* text =
      TTF_RenderUTF8_Blended(face, "欢迎来到牌桌，祝您游戏愉快！", SDL_Color{255, 255, 255, 255});
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, text);
  SDL_Rect at{40, 40, text->w, text->h};
  const Uint64 first = SDL_GetPerformanceCounter();
  SDL_SetRenderDrawColor(renderer, 0, 96, 48, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &at);
  SDL_RenderPresent(renderer);
  const double firstUs = 1e6 * static_cast<double>(SDL_GetPerformanceCounter() - first) /
                         static_cast<double>(SDL_GetPerformanceFrequency());
  const char* log = std::getenv("TARNEL_FRAME_LOG");
  std::FILE* f = log && *log ? std::fopen(log, "a") : nullptr;
  if (f) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::fprintf(f, "present anchor %lld\n",
                 static_cast<long long>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000);
    std::fprintf(f, "first anchor %.0f\n", firstUs);
    std::fflush(f);
  }
  for (int k = 0; k < frames; ++k) {
    const Uint64 t0 = SDL_GetPerformanceCounter();
    SDL_SetRenderDrawColor(renderer, 0, 96, static_cast<Uint8>(48 + k % 2), 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &at);
    SDL_RenderPresent(renderer);
    const double us = 1e6 * static_cast<double>(SDL_GetPerformanceCounter() - t0) /
                      static_cast<double>(SDL_GetPerformanceFrequency());
    if (f) std::fprintf(f, "paint anchor %.0f\n", us);
    SDL_Delay(50);
  }
  if (f) std::fclose(f);
  const Uint32 end = SDL_GetTicks() + static_cast<Uint32>(seconds) * 1000;
  while (tickMs > 0 && (seconds == 0 || SDL_GetTicks() < end)) poll(nullptr, 0, tickMs);
  for (;;) {
    SDL_Event e;
    const int wait = seconds > 0 ? static_cast<int>(end - SDL_GetTicks()) : -1;
    if (seconds > 0 && wait <= 0) break;
    if (!SDL_WaitEventTimeout(&e, wait)) continue;
    if (e.type == SDL_QUIT) break;
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) {
      SDL_RenderClear(renderer);
      SDL_RenderCopy(renderer, texture, nullptr, &at);
      SDL_RenderPresent(renderer);
    }
  }
  SDL_DestroyTexture(texture);
  SDL_FreeSurface(text);
  TTF_CloseFont(face);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  TTF_Quit();
  SDL_Quit();
  return 0;
}
