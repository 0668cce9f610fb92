// The palette of tokens the template can use, in groups; a press inserts the token at the
// template's cursor.

import { paletteGroups } from './tokenPalette';
import styles from './RecipeEditor.module.css';

export interface TokenPaletteProps {
  readonly variableNames: readonly string[];
  onInsert(text: string): void;
}

export function TokenPalette({ variableNames, onInsert }: TokenPaletteProps) {
  return (
    <div className={styles.palette} role="group" aria-label="Tokens">
      {paletteGroups(variableNames).map((group) => (
        <div key={group.title} className={styles.paletteGroup}>
          <span className={styles.paletteTitle}>{group.title}</span>
          <div className={styles.paletteTokens}>
            {group.tokens.map((token) => (
              <button
                key={token.insert}
                type="button"
                className={styles.token}
                title={token.description}
                // The template keeps its selection: the press must not take the focus first.
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => onInsert(token.insert)}
              >
                {token.label ?? token.insert}
              </button>
            ))}
          </div>
        </div>
      ))}
    </div>
  );
}
