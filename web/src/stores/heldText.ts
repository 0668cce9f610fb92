// A text the editor holds (its document), read into a string only when something wants it: a large
// document is then not copied on every keystroke.

export interface HeldText {
  readonly length: number;
  toString(): string;
}
