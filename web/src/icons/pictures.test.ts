import { describe, expect, it } from 'vitest';
import { hasIcon, iconDataUrl, iconSvg } from './pictures';
import { ICON_NAMES, ICON_PICTURES } from './registry';

describe('icon registry', () => {
  it('has 137 names over 129 pictures', () => {
    expect(ICON_NAMES).toHaveLength(137);
    expect(new Set(Object.values(ICON_PICTURES)).size).toBe(129);
    expect(ICON_NAMES.slice(0, 3)).toEqual(['menu', 'chat', 'settings']);
  });

  it.each([
    ['refresh', 'sync'],
    ['simplify', 'sparkles'],
    ['summary', 'summarize'],
    ['translate', 'globe'],
    ['expand', 'expand-text'],
    ['extract', 'clipboard-list'],
    ['risk', 'scale'],
    ['warning', 'alert-triangle'],
  ])('%s shows the picture of %s', (alias, canonical) => {
    expect(iconDataUrl(alias)).toBe(iconDataUrl(canonical));
  });

  it('draws on the cropped view box with the set stroke', () => {
    const svg = iconSvg(ICON_PICTURES.menu);
    expect(svg).toContain('viewBox="1 1 22 22"');
    expect(svg).toContain('stroke-width="1.833"');
    expect(svg).toContain('fill="none"');
    expect(iconDataUrl('menu')).toMatch(/^data:image\/svg\+xml;charset=utf-8,/);
  });

  it('knows nothing of other names', () => {
    expect(hasIcon('no-such-icon')).toBe(false);
    expect(iconDataUrl('no-such-icon')).toBeNull();
    expect(hasIcon('toString')).toBe(false);
  });
});
