// The chat's view of the Ostrel catalogue: a recipe's name, icon and whether it looks for missing
// clauses. The catalogue installs its reader here; without one, recipes are named from their ids.

export interface OstrelSummary {
  readonly name: string;
  readonly icon?: string;
  readonly missingClauses?: boolean;
}

let lookup: (id: string) => OstrelSummary | null = () => null;

export function setOstrelLookup(reader: (id: string) => OstrelSummary | null): void {
  lookup = reader;
}

export const findOstrel = (id: string): OstrelSummary | null => lookup(id);

/** A recipe id's "-"-separated words capitalised and joined by blanks. */
export const ostrelDisplayName = (id: string): string =>
  id
    .split('-')
    .map((word) => (word === '' ? word : word[0]!.toUpperCase() + word.slice(1)))
    .join(' ');
