import { describe, expect, it } from 'vitest';
import { ICON_KEYWORDS, PICKER_ICONS } from './iconKeywords';
import { normalizeSearchText, searchIcons, searchWords } from './iconSearch';
import { hasIcon, iconDataUrl } from './pictures';

describe('the picker icons', () => {
  it('are 81 distinct icons of the set, each drawn and each with a keyword row in both languages', () => {
    expect(PICKER_ICONS).toHaveLength(81);
    expect(new Set(PICKER_ICONS).size).toBe(81);
    for (const name of PICKER_ICONS) {
      expect(hasIcon(name), name).toBe(true);
      expect(iconDataUrl(name), name).not.toBeNull();
      expect(ICON_KEYWORDS[name].aliases.length, name).toBeGreaterThan(0);
    }
    expect(Object.keys(ICON_KEYWORDS).sort()).toEqual([...PICKER_ICONS].sort());
  });
});

describe('icon search', () => {
  it('normalises case, accents and ł, and splits at non-letters', () => {
    expect(normalizeSearchText('  Poufność ŁĄKA ')).toBe('poufnosc laka');
    expect(searchWords('Kara-umowna, 2x!')).toEqual(['kara', 'umowna', '2x']);
    expect(searchWords(' ,; ')).toEqual([]);
  });

  it.each([
    // query, the first results
    ['umowa', ['summarize']],
    ['ryzyko', ['scale']],
    ['Kara umowna', ['gavel']],
    ['sad', ['gavel']], // "sąd" without its accent
    ['poufnosc', ['lock']],
    ['file', ['file-text', 'file-search', 'file-plus-corner']], // the name's start scores 0, in list order
    ['percentage', ['percent']], // only a tag word
  ])('%s puts %j first', (query, first) => {
    expect(searchIcons(query).slice(0, first.length)).toEqual(first);
  });

  it('scores each word and orders by the sum, ties in list order', () => {
    // "law": scale and gavel both have it; scale as a primary word (1), gavel only as a tag (3).
    const law = searchIcons('law');
    expect(law.indexOf('scale')).toBeLessThan(law.indexOf('gavel'));
    // A prefix of a primary word (2) ranks below an exact primary word (1).
    const deadl = searchIcons('deadline');
    expect(deadl[0]).toBe('calendar-clock');
    expect(deadl).toContain('alarm-clock');
    // Every word must match: "lock" alone finds more than "lock secret".
    expect(searchIcons('lock secret')).toEqual(['lock']);
  });

  it('gives the whole list without words and nothing for an unknown word', () => {
    expect(searchIcons('  ')).toEqual([...PICKER_ICONS]);
    expect(searchIcons('zzz')).toEqual([]);
  });
});
