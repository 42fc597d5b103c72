/* The C interface of the prop plug-in plugin/tools/PropDll.so.
 *
 * The library exports one factory, TarnelPropCreate, which fills a method
 * table: an opaque handle and one function pointer per method the table
 * calls. Every method returns 0 on success and a non-zero value when it
 * failed; results travel through out-pointers and are read only after a 0.
 * Nothing may unwind across this interface.
 *
 * Conventions: texts are UTF-8 and zero-terminated; 16-bit integers are
 * int16_t; Booleans are int32_t (0 false, anything else true); arguments the
 * table passes by reference and reads back are pointers; by-reference
 * arguments the table never reads back are plain inputs. Arrays have fixed
 * capacities; variable-length ones carry their length beside them.
 */
#ifndef TARNEL_PLATFORM_PROP_PLUGIN_ABI_H
#define TARNEL_PLATFORM_PROP_PLUGIN_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TARNEL_PROP_ABI_VERSION 1u
#define TARNEL_PROP_FACTORY "TarnelPropCreate"

#define TARNEL_PROP_TEXT_MAX 1024 /* bytes including the terminating zero */
#define TARNEL_PROP_MSG_MAX 1024  /* bytes of the message array of a queued item */
#define TARNEL_PROP_ARRAY_MAX 16  /* elements of the geometry and style arrays */
#define TARNEL_PROP_PATH_MAX 512  /* a picture: path of an image file, UTF-8 */
#define TARNEL_PROP_CHESTS 15

/* Initdll's arguments. The caller id "DLL" and the object itself (passed to
 * itself by reference) are fixed by the table; the key comes from the
 * program folder's settings (tarnel.ini, [Plugin] InitKey); the seven
 * omitted arguments have no counterpart. */
typedef struct TarnelPropInit {
  const char* user;   /* g_strUser */
  const char* pass;   /* g_strPass */
  const char* caller; /* "DLL" */
  int32_t window;     /* the table window's handle (an id, 32-bit) */
  const char* key;    /* the InitKey setting */
  int16_t screenMode; /* 1 at layout scale 1.0, else 2 */
  int16_t param;      /* g_nPropParam */
} TarnelPropInit;

/* SetUserinfo's eight values, in the table's order. */
typedef struct TarnelPropUser {
  const char* nickname; /* userinfo(p) nickname, message bytes 16-47 */
  const char* name;     /* custom(p).name */
  uint8_t seat;         /* custom(p).seat, the seat mask byte */
  int16_t position;     /* display position p */
  int32_t flag;         /* message bytes 88-95 (64-bit little-endian) not 0 */
  uint8_t sex;          /* userinfo(p) sex, message byte 64 */
  const char* text;     /* message bytes 184-207 */
  const char* face;     /* userinfo(p) face, "m1" when empty */
} TarnelPropUser;

/* GetSendBuff's six outputs. `picture` is the plug-in's own reference and is
 * passed back unchanged on the next call; the table sets `kind` to -1 before
 * each call. */
typedef struct TarnelPropSendItem {
  uint64_t picture;
  char text[TARNEL_PROP_TEXT_MAX];
  uint8_t bytes[TARNEL_PROP_MSG_MAX];
  int32_t bytesLen;
  int16_t kind;
  int32_t geometry[TARNEL_PROP_ARRAY_MAX]; /* width, height, left, top */
  int32_t geometryLen;
  int32_t style[TARNEL_PROP_ARRAY_MAX]; /* interval ms, ticks, font size, colour, alignment */
  int32_t styleLen;
} TarnelPropSendItem;

/* GetBaoInfo's nine outputs: the chest layout, canvas pixels. */
typedef struct TarnelPropChestLayout {
  int32_t chests[TARNEL_PROP_CHESTS][2]; /* left, top of chest image 0..14 */
  int32_t centre[2];                     /* x, y where a chosen chest opens */
  int32_t seatTargets[4][2];             /* left, top per display position */
  int32_t captionAnchor[2];              /* horizontal centre, top */
  int16_t timing[2];                     /* count-up tick ms, count-up steps */
  char closedPicture[TARNEL_PROP_PATH_MAX];
  int32_t closedSize[2]; /* width, height */
  char openPicture[TARNEL_PROP_PATH_MAX];
  int32_t openSize[2]; /* width, height */
} TarnelPropChestLayout;

/* GetScoreInfo's three arrays, per display position 0..3. */
typedef struct TarnelPropScore {
  char resultTexts[4][TARNEL_PROP_TEXT_MAX]; /* pieces joined by "|" */
  double amounts[4];                         /* gold won */
  char titles[4][TARNEL_PROP_TEXT_MAX];      /* the owner's name line */
  char items[4][TARNEL_PROP_TEXT_MAX];       /* lines joined by "|" */
} TarnelPropScore;

typedef struct TarnelPropMethods {
  uint32_t abiVersion; /* TARNEL_PROP_ABI_VERSION */
  uint32_t size;       /* sizeof(TarnelPropMethods) */
  void* handle;        /* the plug-in object, first argument of every method */

  int32_t (*Initdll)(void* h, const TarnelPropInit* init, int32_t* ok);
  int32_t (*GetBaoInfo)(void* h, TarnelPropChestLayout* layout, int32_t* ok);
  int32_t (*SetUserinfo)(void* h, const TarnelPropUser* user, int32_t* ok);
  int32_t (*ClearUser)(void* h, int16_t position);
  int32_t (*Rec_MSG)(void* h, const uint8_t* msg, int32_t len); /* len 272 */
  int32_t (*CheckSendBuff)(void* h, int16_t* count);
  int32_t (*GetSendBuff)(void* h, TarnelPropSendItem* item);
  int32_t (*rec_state)(void* h, int16_t kind, int32_t on);
  int32_t (*InitShowEnd)(void* h);
  int32_t (*GetScoreInfo)(void* h, TarnelPropScore* score, int16_t* result);
  int32_t (*ShowGif)(void* h, int16_t which, int32_t on);
  int32_t (*InitShowNext)(void* h, int32_t newGame);
  int32_t (*setbankstate)(void* h, int16_t state);
  int32_t (*SetKeyDown)(void* h, int16_t key);
  int32_t (*FixBuffPos)(void* h);
  int32_t (*UpdataMyProp)(void* h, int32_t on);
  int32_t (*InitExit)(void* h, int16_t closing);

  /* Frees the object; the table calls it once, last. */
  void (*Release)(void* h);
  /* Optional, added later: a plug-in whose table ends before it (size) lacks
   * it. *wants not 0 while the plug-in needs the table's poll of its send
   * buffer (CheckSendBuff every main tick): items queued, or work of its own
   * under way. While it answers 0 the table may let its tick sleep. Without
   * it, the plug-in is polled on every tick. */
  int32_t (*WantsTick)(void* h, int32_t* wants);
} TarnelPropMethods;

/* The factory: fills *out for the given ABI version; 0 on success. */
typedef int32_t (*TarnelPropCreateFn)(uint32_t abiVersion, TarnelPropMethods* out);

#ifdef __cplusplus
}
#endif

#endif /* TARNEL_PLATFORM_PROP_PLUGIN_ABI_H */
