import { describe, expect, it } from 'vitest';
import { leftOutLinksText, setAsideTrustFileText } from './webImportStep';

describe('what a drain tells besides the requests', () => {
  it.each([
    [{ count: 1, limit: 16 }, '1 link was not opened (at most 16 links wait at once). Open it again.'],
    [{ count: 4, limit: 16 }, '4 links were not opened (at most 16 links wait at once). Open them again.'],
    [{ count: 2 }, '2 links were not opened. Open them again.'],
    [{ count: 0, limit: 16 }, null],
    [{}, null],
    [null, null],
  ])('left-out links %j', (payload, text) => {
    expect(leftOutLinksText(payload)).toBe(text);
  });

  it('names the set-aside trust file and why', () => {
    expect(setAsideTrustFileText({ backup_path: '/c/ostrel/deeplink-security.yaml.backup', error: 'Failed to parse security config: bad' })).toBe(
      'The deep-link security file was damaged (Failed to parse security config: bad), so Ostrel uses the default: every link asks first. The file was kept at /c/ostrel/deeplink-security.yaml.backup.',
    );
    expect(setAsideTrustFileText({ backup_path: '/b' })).toContain('kept at /b.');
    expect(setAsideTrustFileText({ error: 'x' })).toBeNull();
  });
});
