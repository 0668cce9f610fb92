import { describe, expect, it } from 'vitest';
import { activityItems, indexAfterChange, type ActivityInputs } from './activityItems';
import { availabilityStatus, blockerFor, describeModeChip, primaryAction, type AvailabilityFacts } from './availability';
import { Text } from '@codemirror/state';
import { countTextWords, countWords, wordsText } from './documentFigures';
import { asleepModelName, INITIAL_ENGINE_STATUS, readEngineStatus, startingModelName, type EngineStatus } from '../stores/engineStatus';

const facts = (overrides: Partial<AvailabilityFacts> = {}): AvailabilityFacts => ({ mode: 'local', modelsLoaded: true, chatModelInstalled: true, signedIn: false, ...overrides });

describe('availability', () => {
  it.each<[Partial<AvailabilityFacts>, string]>([
    [{}, 'ready'],
    [{ chatModelInstalled: false }, 'needs-model'],
    [{ chatModelInstalled: false, modelsLoaded: false }, 'ready'],
    [{ mode: 'cloud' }, 'needs-auth'],
    [{ mode: 'cloud', signedIn: true, chatModelInstalled: false }, 'ready'],
  ])('%j is %s', (overrides, status) => {
    expect(availabilityStatus(facts(overrides))).toBe(status);
  });
});

describe('blockers', () => {
  const summary = (overrides: Partial<AvailabilityFacts>) => {
    const all = facts(overrides);
    const blocker = blockerFor(availabilityStatus(all), all);
    return blocker === null ? null : { title: blocker.title, actions: blocker.actions.map((item) => `${item.label}${item.primary ? '*' : ''}`), hint: primaryAction(blocker)?.label };
  };

  it.each<[Partial<AvailabilityFacts>, ReturnType<typeof summary>]>([
    [{}, null],
    [{ chatModelInstalled: false, signedIn: true }, { title: 'No local model installed', actions: ['Switch to Cloud*', 'Download local model'], hint: 'Download local model' }],
    [{ chatModelInstalled: false }, { title: 'No chat model installed', actions: ['Download model*'], hint: 'Download model' }],
    [{ mode: 'cloud' }, { title: 'Sign in to use Cloud AI', actions: ['Use Local AI', 'Sign In*'], hint: 'Sign In' }],
    [{ mode: 'cloud', chatModelInstalled: false }, { title: 'Sign in to use Cloud AI', actions: ['Sign In*'], hint: 'Sign In' }],
  ])('%j', (overrides, expected) => {
    expect(summary(overrides)).toEqual(expected);
  });
});

describe('the mode chip', () => {
  it.each([
    ['local', 'needs-model', 'Qwen', 'Local · No model installed', 'Local AI needs a downloaded model. Click for options.', 'strong'],
    ['local', 'ready', 'Qwen 3 4B', 'Local · Qwen 3 4B', 'Running locally, nothing leaves this device. Click to switch.', 'quiet'],
    ['local', 'ready', null, 'Local', 'Running locally, nothing leaves this device. Click to switch.', 'quiet'],
    ['cloud', 'needs-auth', null, 'Cloud · Not signed in', 'Cloud AI needs an account. Click for options.', 'strong'],
    ['cloud', 'ready', 'Qwen', 'Cloud', 'Click to switch.', 'quiet'],
  ] as const)('%s %s %s', (mode, status, name, text, title, tone) => {
    expect(describeModeChip(mode, status, name)).toEqual({ mode, text, title, tone });
  });
});

const status = (overrides: Partial<EngineStatus>): EngineStatus => ({ ...INITIAL_ENGINE_STATUS, ...overrides });
const TINY = { id: 'tiny-q8', display_name: 'Tiny Test' };

describe('the engine status', () => {
  it('reads an answer defensively and refuses one without a known health', () => {
    expect(readEngineStatus({ health: 'ready', current_model: TINY, models: [TINY, 3], last_error: '' })).toMatchObject({ health: 'ready', current_model: TINY, models: [TINY], last_error: null, preferred_model: null });
    expect(readEngineStatus({ health: 'sleeping' })).toBeNull();
    expect(readEngineStatus('Command local_engine_status not found')).toBeNull();
  });

  it('names the starting model by the event id among the installed ones', () => {
    expect(startingModelName(status({ health: 'starting', models: [TINY] }), 'tiny-q8')).toBe('Tiny Test');
    expect(startingModelName(status({ health: 'starting' }), 'other')).toBe('other');
    expect(startingModelName(status({ health: 'ready', models: [TINY] }), 'tiny-q8')).toBeNull();
  });

  it.each<[string, Partial<EngineStatus>, Partial<EngineStatus>, string | null, string | null]>([
    ['ready then stopped: asleep', { health: 'ready', current_model: TINY }, { health: 'stopped' }, null, 'Tiny Test'],
    ['stopped after an error: not asleep', { health: 'ready', current_model: TINY }, { health: 'stopped', last_error: 'crashed' }, null, null],
    ['unhealthy then stopped: not asleep', { health: 'unhealthy', current_model: TINY }, { health: 'stopped' }, null, null],
    ['still stopped: stays asleep', { health: 'stopped' }, { health: 'stopped' }, 'Tiny Test', 'Tiny Test'],
    ['starting again: awake', { health: 'stopped' }, { health: 'starting' }, 'Tiny Test', null],
  ])('%s', (_, previous, next, asleep, expected) => {
    expect(asleepModelName(status(previous), status(next), asleep)).toBe(expected);
  });
});

describe('the activity line', () => {
  const inputs = (overrides: Partial<ActivityInputs> = {}): ActivityInputs => ({
    mode: 'local',
    engine: INITIAL_ENGINE_STATUS,
    startingModel: null,
    indexingEnabled: true,
    queuePending: 0,
    queueProcessing: 0,
    progressProcessing: false,
    engineReadyFlash: false,
    indexDoneFlash: false,
    asleepModel: null,
    asleepFlash: false,
    ...overrides,
  });
  const texts = (overrides: Partial<ActivityInputs>) => activityItems(inputs(overrides)).map((item) => item.text);

  it.each<[string, Partial<ActivityInputs>, string[]]>([
    ['nothing going on', {}, []],
    ['an engine error', { engine: status({ health: 'unhealthy', last_error: 'exit 1' }) }, ['Engine error']],
    ['warming the starting model', { engine: status({ health: 'starting' }), startingModel: 'Tiny Test' }, ['Warming up Tiny Test']],
    ['warming the preferred model', { engine: status({ health: 'starting', preferred_model: TINY }) }, ['Warming up Tiny Test']],
    ['warming an unknown model', { engine: status({ health: 'starting' }) }, ['Warming up the model']],
    ['no engine items in cloud mode', { mode: 'cloud', engine: status({ health: 'starting' }), engineReadyFlash: true, asleepFlash: true, asleepModel: 'Tiny' }, []],
    ['indexing with a count', { queueProcessing: 1, queuePending: 2 }, ['Indexing 3 documents']],
    ['indexing one', { queueProcessing: 1 }, ['Indexing 1 document']],
    ['indexing by the progress event', { progressProcessing: true }, ['Indexing documents']],
    ['queued', { queuePending: 1 }, ['1 document queued for indexing']],
    ['indexing off', { indexingEnabled: false, queuePending: 4 }, []],
    ['ready flash', { engine: status({ health: 'ready', current_model: TINY }), engineReadyFlash: true }, ['Tiny Test ready']],
    ['index done', { indexDoneFlash: true }, ['Search index up to date']],
    ['index done hidden while busy', { indexDoneFlash: true, queuePending: 1 }, ['1 document queued for indexing']],
    ['asleep', { asleepModel: 'Tiny Test', asleepFlash: true }, ['Tiny Test asleep, wakes on the next question']],
    ['in order', { engine: status({ health: 'starting' }), queuePending: 2, asleepModel: 'Old', asleepFlash: true }, ['Warming up the model', '2 documents queued for indexing', 'Old asleep, wakes on the next question']],
  ])('%s', (_, overrides, expected) => {
    expect(texts(overrides)).toEqual(expected);
  });

  it('jumps to the first new item when the set changes, else to the first', () => {
    const items = activityItems(inputs({ engine: status({ health: 'starting' }), queuePending: 2 }));
    expect(indexAfterChange(['engine-starting'], items)).toBe(1);
    expect(indexAfterChange(['engine-starting', 'indexing', 'index-done'], items)).toBe(0);
  });
});

describe('the document figures', () => {
  it.each([
    ['', 0],
    ['one', 1],
    ["It's a well-known fact — 42 times.", 6],
    ['# Heading\n\n- item one', 3],
  ])('%j has %d words', (text, count) => {
    expect(countWords(text)).toBe(count);
  });

  it("counts a large editor text's words as its string's, before and after edits that join and split lines", () => {
    const lines = Array.from({ length: 5000 }, (_, line) => (line % 7 === 0 ? '' : `row ${line}, it's well-known — ${line * 3}`));
    let doc = Text.of(lines);
    expect(doc.children).not.toBeNull();
    expect(countTextWords(doc)).toBe(countWords(doc.toString()));
    // The first edit takes away the line break between the text's first two pieces.
    const firstPiece = doc.children![0]!.length;
    const edits = [
      { from: firstPiece, to: firstPiece + 1, insert: 'joined' },
      { from: 10, to: 10, insert: 'split\nhere and there' },
      { from: doc.length - 5, to: doc.length, insert: '' },
    ];
    for (const { from, to, insert } of edits) {
      doc = doc.replace(from, to, Text.of(insert.split('\n')));
      expect(countTextWords(doc)).toBe(countWords(doc.toString()));
    }
  });

  it('writes words with thousands separators', () => {
    expect([wordsText(1), wordsText(1234)]).toEqual(['1 word', '1,234 words']);
  });
});
