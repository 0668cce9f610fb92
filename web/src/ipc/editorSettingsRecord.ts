// Generated from the editor settings' field table (src/settings/editor_settings.hpp)
// by `cmake --build build --target page-declarations`; a back-end test fails while this file
// differs from what the declaration gives. Do not edit it by hand.

/** The editor settings as stored, its fields in the table's order. */
export interface EditorSettingsRecord {
  readonly font_prose: string;
  readonly font_code: string;
  readonly font_code_ligatures: boolean;
  readonly font_size: number;
  readonly content_width: string;
  readonly code_word_wrap: boolean;
  readonly render_mermaid: boolean;
  readonly theme: string;
  readonly defaults_version: number;
}

/** What `get_editor_settings` answers: the record and the CSS families of its fonts. */
export interface EditorSettingsView extends EditorSettingsRecord {
  readonly prose_font_family: string;
  readonly code_font_family: string;
}

/** The widths of the text column a record may hold. */
export type ContentWidth = 'narrow' | 'default' | 'wide' | 'full';
