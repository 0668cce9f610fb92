// The recipe records and the UI settings as the back end lists them ("list_ostrels",
// "get_ostrels_ui_settings").

import type { OutputType } from '../../ostrelResults/api';

export type VariableDefinition =
  | { readonly type: 'text'; readonly default?: string; readonly placeholder?: string; readonly label?: string; readonly description?: string }
  | { readonly type: 'select'; readonly options: readonly string[]; readonly default?: string; readonly label?: string; readonly description?: string }
  | {
      readonly type: 'slider';
      readonly min: number;
      readonly max: number;
      readonly step?: number;
      readonly default?: number;
      readonly label?: string;
      readonly description?: string;
    }
  | { readonly type: 'checkbox'; readonly default?: boolean; readonly label?: string; readonly description?: string };

export interface OstrelItem {
  readonly id: string;
  readonly name: string;
  readonly description?: string;
  readonly output: { readonly type: OutputType; readonly schema?: unknown; readonly missing_clauses?: boolean };
  readonly variables?: Readonly<Record<string, VariableDefinition>>;
  readonly params?: { readonly temperature?: number; readonly max_tokens?: number; readonly model?: string; readonly mode?: 'fast' | 'quality' };
  readonly engine?: unknown;
  readonly template?: string;
  readonly system?: string;
  readonly meta?: {
    readonly builtin?: boolean;
    readonly author?: string;
    readonly version?: string;
    readonly tags?: readonly string[];
    readonly created?: string;
    readonly updated?: string;
  };
  readonly ui?: { readonly icon?: string; readonly category?: string };
  readonly broken_reasons?: readonly string[];
}

export type PlacementName = 'quick_actions' | 'selection_toolbar' | 'file_context_menu';

export const PLACEMENT_NAMES: readonly PlacementName[] = ['quick_actions', 'selection_toolbar', 'file_context_menu'];

export interface PlacementSettings {
  readonly enabled: boolean;
  readonly items: readonly string[];
  readonly max_visible?: number | null;
}

export interface CommandPaletteSettings {
  readonly enabled: boolean;
  readonly show_recent: boolean;
  readonly recent_limit: number;
}

export interface OstrelsUiSettings {
  readonly quick_actions: PlacementSettings;
  readonly selection_toolbar: PlacementSettings;
  readonly file_context_menu: PlacementSettings;
  readonly command_palette: CommandPaletteSettings;
  readonly shortcuts: Readonly<Record<string, string>>;
}

/** Whether a recipe can run: it has no broken reasons. */
export const isRunnable = (recipe: OstrelItem): boolean => (recipe.broken_reasons ?? []).length === 0;

/** Whether a recipe came with the program (else the user made it). */
export const isBuiltin = (recipe: OstrelItem): boolean => recipe.meta?.builtin === true;
