import { describe, expect, it } from 'vitest';
import { firstHeadingTitle, proposedDraftFileName, savedDraftTitle } from './draftTitle';

describe('the title of a draft saved as a file', () => {
  it.each([
    ['# Plan\n\nText', 'Plan'],
    ['Intro\n\n### Third *level* ###\n# Later', 'Third level'],
    ['#hashtag\n\n#\n\n## Real', 'Real'],
    ['~~~\n# in code\n~~~\n# After code', 'After code'],
    ['```\n# in code\n``` not a close\n# still code\n```\n', null],
    ['    # indented code', null],
    ['No heading at all', null],
  ])('%j has the first heading %j', (text, title) => {
    expect(firstHeadingTitle(text)).toBe(title);
  });

  it.each([
    ['Untitled', '# Heading', 'name.md', 'Heading'],
    ['Untitled', 'plain text', 'name.md', 'name'],
    ['Letter', '# Heading', 'name.md', 'Letter'],
    ['', '', '', 'Untitled'],
  ])('a draft titled %j with %j saved as %j is titled %j', (draftTitle, text, fileName, title) => {
    expect(savedDraftTitle(draftTitle, text, fileName)).toBe(title);
  });

  it.each([
    ['Untitled', '# Budget 2027\n\nText', '.md', 'Budget 2027.md'],
    ['', 'Intro\n\n## Q1 / Q2 plan', '.md', 'Q1 - Q2 plan.md'],
    ['Letter', '# Heading', '.txt', 'Letter.txt'],
    ['Untitled', 'plain text', '.md', 'Untitled.md'],
  ])('a draft titled %j with %j is proposed to be saved as %j', (draftTitle, text, extension, name) => {
    expect(proposedDraftFileName(draftTitle, text, extension)).toBe(name);
  });
});
