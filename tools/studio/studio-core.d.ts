// Types of studio-core.js, by hand: what the page may rely on. Every
// result carries `ok` and `findings`; byte fields are copies the caller
// owns.

export interface Finding {
  text: string;     // the line as skintool prints it
  place: string;    // "note.png", "skin.ini:14", "brevane.dll"; "" when it names none
  message: string;  // the text after the place
}

interface Result {
  ok: boolean;
  findings: Finding[];
}

export type SkinFile = 'note.png' | 'icons.png' | 'glyphs.png' | 'buttons.png' | 'skin.ini';
export type SkinFiles = Partial<Record<SkinFile, Uint8Array | string>>;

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
}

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
export interface RulesResult extends Result {
  images: { file: string; id: number; rule: string }[];
  values: { name: string; id: number; rule: string }[];
}
export interface DecodeResult extends Result { width: number; height: number; rgba: Uint8Array; }
export interface ParseIniResult extends Result { values: IniValue[]; }
export interface FormatIniResult extends Result { text: string; }
export interface PackResult extends Result { dll?: Uint8Array; conversions: string[]; resources: number; error: string; }
export interface UnpackResult extends Result { files?: Record<SkinFile, Uint8Array>; }
export interface Emoticon { id: number; width: number; height: number; rgba: Uint8Array; }
export interface EmoticonsResult extends Result { emoticons: Emoticon[]; }
export interface ReplaceEmoticonResult extends Result { library?: Uint8Array; }

export interface Studio {
  inspect(bytes: Uint8Array, name: string): InspectResult;
  check(bytes: Uint8Array, name: string): CheckResult;
  preview(bytes: Uint8Array, name: string, options?: { scale?: number; overlay?: boolean }): PreviewResult;
  convertPng(bytes: Uint8Array, file: 'note.png' | 'icons.png' | 'glyphs.png' | 'buttons.png'): ConvertResult;
  decodePng(bytes: Uint8Array, name: string): DecodeResult;
  parseIni(text: string | Uint8Array): ParseIniResult;
  formatIni(values: IniValue[]): FormatIniResult;
  pack(files: SkinFiles, template: Uint8Array, name?: string): PackResult;
  compose(files: SkinFiles): ComposeResult;
  skin(files: SkinFiles, template: Uint8Array, name?: string): SkinResult;
  rules(): RulesResult;
  unpack(bytes: Uint8Array, name: string): UnpackResult;
  emoticons(bytes: Uint8Array, name: string): EmoticonsResult;
  replaceEmoticon(bytes: Uint8Array, id: number, png: Uint8Array, name: string): ReplaceEmoticonResult;
}

export function load(wasm: BufferSource | WebAssembly.Module): Promise<Studio>;
/** The largest input the core takes, in bytes. */
export const kMaxInputBytes: number;
export const kSkinFiles: SkinFile[];
