// A recipe's icon name (its `ui.icon`, or its id) as an icon of the page's set.

import { hasIcon } from '../../icons/pictures';
import type { IconName } from '../../icons/registry';

const ICON_ALIASES: Readonly<Record<string, IconName>> = {
  tags: 'tag',
  'generate-tags': 'tag',
  'risk-assessment': 'scale',
  similar: 'search',
  refine: 'feather',
  tone: 'sliders-horizontal',
  'change-tone': 'sliders-horizontal',
  continue: 'pen-line',
  'continue-writing': 'pen-line',
  title: 'heading',
  'generate-title': 'heading',
  'action-items': 'list-checks',
  pipeline: 'workflow',
  spellcheck: 'spell-check',
};

export const DEFAULT_OSTREL_ICON: IconName = 'sparkles';

export function resolveOstrelIcon(name: string | null | undefined): IconName {
  const key = (name ?? '').trim().toLowerCase();
  if (key === '') return DEFAULT_OSTREL_ICON;
  if (hasIcon(key)) return key;
  return ICON_ALIASES[key] ?? DEFAULT_OSTREL_ICON;
}
