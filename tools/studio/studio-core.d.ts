// Types of studio-core.js, by hand, and held to it by
// tests/studio/types_test.js: what the page (and its Worker) may rely on.
// Every result carries `ok`, `findings` and `unshown`; byte fields are
// copies the caller owns.

/** A rectangle in pixels, right and bottom exclusive. */
export interface Box { left: number; top: number; right: number; bottom: number; }

/** What a finding is about. */
export interface FindingSubject {
  kind: 'rect' | 'setting' | 'image' | 'emoticon' | 'resource';
  type: string;   // its resource type: "DORV_DIM", "RCDATA", "SKN_INFO", "BITMAP", ...
  id: number;     // its id: 25010, 25000, 8007, ...
  name: string;   // its skin.ini name ("text area"), its file ("note.png", "8007.png"); "" for a resource
}

/**
 * One rule broken, as the core recorded it where the check ran. Nothing is
 * read back from `text` or `message`: they are for people.
 */
export interface Finding {
  file: string;      // the file to mend: "note.png", "skin.ini", "8007.png", the template's name; "" for the library checked
  line: number;      // of skin.ini; 0 for none
  subject: FindingSubject | null;  // null: the library or folder as a whole
  // What it points at, in the pixels of the subject's image: of the note
  // for a rectangle, of the image itself for an image, of the picture for
  // an emoticon. `box` for a region, `pixel` for one pixel; null for none.
  box: Box | null;
  pixel: { x: number; y: number } | null;
  rule: string;      // the id of a rule in contract().rules ("memory" where the core stopped)
  message: string;   // what is wrong, as the line says it after its place
  // The subject's value that passes every check, when one is certain: a
  // rectangle's or the icon count's four numbers, as skin.ini's value.
  suggestion: number[] | null;
  text: string;      // the line as skintool prints it: "skin.ini:14: " + message
}

interface Result {
  ok: boolean;
  findings: Finding[];  // the first contract().limits.findingsShown
  unshown: number;      // how many more there were
}

export type SkinFile = 'note.png' | 'icons.png' | 'glyphs.png' | 'buttons.png' | 'skin.ini';
export type SkinFiles = Partial<Record<SkinFile, Uint8Array | string>>;
/** An emoticon folder: "8001.png" to "8121.png". */
export type FolderFiles = Record<string, Uint8Array | string>;

export interface ContractImage {
  file: string;       // "note.png"
  id: number;         // its RCDATA id
  label: string;      // "note image", as check lines name it
  rule: string;       // what it must be, as skin.ini's comment says
  width: number; height: number;
  channels: 3 | 4;    // RGB, RGBA in the host's form
  bitCount: number;   // of the bitmap GetPNGSkin gives
  colorType: number;  // of the PNG as stored: 2 RGB, 6 RGBA
}
export interface ContractValue {
  name: string;       // in skin.ini: "text area", "cell 1", "icon count", "credit", ...
  type: string;       // its resource type: "DORV_DIM", "SKN_INFO", "SKN_MASK", "SKN_VERT_TBR"
  id: number;
  kind: 'rect' | 'count' | 'colour' | 'integer' | 'text';
  rule: string;       // what it must be, as skin.ini's comment says
  recordSize: number; // bytes of its record
  fixedSize: { width: number; height: number } | null;  // a rectangle whose size the host fixes
}
export interface Contract extends Result {
  images: ContractImage[];   // in the folder's order
  iniFile: string;           // "skin.ini": the folder's one file beside the images
  values: ContractValue[];   // in skin.ini's order
  cells: { ids: number[]; pitch: number; minHeight: number; count: number };  // the row, in order
  note: { width: number; height: number };
  buttonStripLowestBottom: number;
  keyColour: [number, number, number];
  nearKeyDistance: number;   // a colour at least this far off the key colour in some channel is clear of it
  creditUnits: number;       // the most UTF-16 units a credit holds
  codePage: number;
  exports: { ordinal: number; name: string }[];
  imports: { dll: string; function: string }[];  // what a library may import, by name
  emoticons: {
    first: number; last: number; side: number; language: number;
    resourceSize: number; headerSize: number; stride: number;
    headers: { lastId: number; sizeImage: number; resolution: number; zeroPadding: boolean }[];
  };
  // Read limits in bytes, the same for the page as for skintool: the value
  // is taken, one byte more refused.
  limits: { skinIni: number; imageFile: number; libraryFile: number; findingsShown: number };
  rules: { id: string; text: string }[];
}

export interface LayoutRect {
  name: string;  // its skin.ini name: "text area", "cell 1", ...
  id: number;    // its record: 25010, ...
  left: number; top: number; right: number; bottom: number;  // note pixels
}

export interface IniValue {
  name: string;
  id: number;
  kind: 'rect' | 'count' | 'colour' | 'integer' | 'text';
  line: number;        // in skin.ini; 0 when not given, negative when given wrongly
  numbers: number[];   // four; as many as the kind uses
  text: string;        // the credit line
  given: string;       // the value as written after '=', read or not; "" when not given
}
/** One value edited: as the author wrote it, or as formatIni writes numbers or a credit. */
export type IniEdit = { name: string; written: string } | { name: string; numbers: number[] } |
  { name: string; credit: string };

export interface InspectResult extends Result { kind: 'skin' | 'emoticons' | 'unknown'; pe: boolean; resources: number; }
export interface CheckResult extends Result { kind: 'skin' | 'emoticons' | 'unknown'; notes: string[]; }
export interface PreviewResult extends Result {
  width: number; height: number;  // of the canvas, scaled
  originX: number; originY: number;  // the note image's top-left on the canvas, before scaling
  scale: number;
  rgba: Uint8Array;  // top-down; alpha 0 where the desk shows through
  rects: LayoutRect[];
  warnings: string[];
}
export interface ConvertResult extends Result { file: string; converted: boolean; conversion: string; png: Uint8Array; }
export interface SkinResult extends Result {
  composed: boolean; composeError: string;  // false with the reason when there is no note to draw on
  width: number; height: number; originX: number; originY: number;  // as PreviewResult, at scale 1
  rgba: Uint8Array | null;
  rects: LayoutRect[];  // as skin.ini gives them
  warnings: string[];
  dll: Uint8Array | null;  // pack's library; null while a check fails (the findings)
  conversions: string[]; error: string;
  notes: string[];  // the checks that could not run, waiting on a part that failed
}
export interface ComposeResult extends Result {
  composed: boolean; composeError: string;
  width: number; height: number; originX: number; originY: number;  // as SkinResult
  rgba: Uint8Array | null;
  rects: LayoutRect[];
  warnings: string[];
}
export interface DecodeResult extends Result { width: number; height: number; rgba: Uint8Array; }
export interface ParseIniResult extends Result { values: IniValue[]; }
export interface FormatIniResult extends Result { text: string; }
export interface EditIniResult extends Result { text: Uint8Array; }  // the author's bytes, as they were but for the edits
export interface PackResult extends Result {
  kind: 'skin' | 'emoticons';
  dll?: Uint8Array;  // only when every check passed
  conversions: string[]; resources: number; notes: string[]; error: string;
}
export interface UnpackResult extends Result { kind: 'skin' | 'emoticons' | 'unknown'; files?: Record<string, Uint8Array>; }
export interface Emoticon { id: number; width: number; height: number; rgba: Uint8Array; }
export interface EmoticonsResult extends Result { emoticons: Emoticon[]; }
export interface ReplaceEmoticonResult extends Result { library?: Uint8Array; error: string; }

export interface Studio {
  /** The skin contract, whole; the same object on every call. */
  contract(): Contract;
  inspect(bytes: Uint8Array, name: string): InspectResult;
  check(bytes: Uint8Array, name: string): CheckResult;
  preview(bytes: Uint8Array, name: string, options?: { scale?: number; overlay?: boolean }): PreviewResult;
  convertPng(bytes: Uint8Array, file: 'note.png' | 'icons.png' | 'glyphs.png' | 'buttons.png'): ConvertResult;
  decodePng(bytes: Uint8Array, name: string): DecodeResult;
  parseIni(text: string | Uint8Array): ParseIniResult;
  formatIni(values: IniValue[]): FormatIniResult;
  /** skin.ini with the edited values rewritten where they are written, every other byte kept. */
  editIni(text: string | Uint8Array, edits: IniEdit[]): EditIniResult;
  /** A skin folder or an emoticon folder, packed as skintool pack packs it. */
  pack(files: SkinFiles | FolderFiles, template: Uint8Array, name?: string): PackResult;
  /** The note alone, as skin() composes it: what a frame of an edit needs. */
  compose(files: SkinFiles): ComposeResult;
  skin(files: SkinFiles, template: Uint8Array, name?: string): SkinResult;
  unpack(bytes: Uint8Array, name: string): UnpackResult;
  emoticons(bytes: Uint8Array, name: string): EmoticonsResult;
  /** Findings about the picture name it `pngName` ("emoticon.png" when not given). */
  replaceEmoticon(bytes: Uint8Array, id: number, png: Uint8Array, name: string, pngName?: string): ReplaceEmoticonResult;
}

/** A failed result of one finding, as the core gives for a fault of a call: for a worker's own. */
export function fault(rule: string, message: string, file?: string): Result;

/** `wasm` the module's bytes, or the module compiled already (as a worker gets it). */
export function load(wasm: BufferSource | WebAssembly.Module): Promise<Studio>;
