// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toast } from 'sonner';
import { useAuthStore } from './authStore';
import { openSignInDialog } from './signInDialogStore';
import { SignInDialog } from './SignInDialog';

vi.mock('sonner', () => ({ toast: Object.assign(vi.fn(), { error: vi.fn(), warning: vi.fn(), success: vi.fn() }) }));

const EMAIL = 'ada@example.com';

beforeEach(() => {
  useAuthStore.setState({ user: null, session: null, isLoading: false, error: null, otpEmail: EMAIL, otpSentAt: Date.now() - 20_500 });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('the sign-in dialog', () => {
  it('takes a pasted code with blanks and hyphens into the eight boxes and enables Verify', () => {
    openSignInDialog();
    render(<SignInDialog />);
    const verify = screen.getByRole('button', { name: 'Verify' });
    expect(verify).toHaveProperty('disabled', true);
    fireEvent.paste(screen.getByLabelText('Digit 1'), { clipboardData: { getData: () => '12 34-56 78' } });
    expect(Array.from({ length: 8 }, (_, index) => (screen.getByLabelText(`Digit ${index + 1}`) as HTMLInputElement).value).join('')).toBe('12345678');
    expect(verify).toHaveProperty('disabled', false);
  });

  it('counts the resend wait from the sending time', () => {
    // The clock stands still, so that the wait shown does not depend on how long the render took.
    vi.useFakeTimers({ toFake: ['Date'] });
    useAuthStore.setState({ otpSentAt: Date.now() - 20_500 });
    openSignInDialog();
    render(<SignInDialog />);
    expect(screen.getByRole('button', { name: 'Resend code in 40s' })).toHaveProperty('disabled', true);
    act(() => useAuthStore.setState({ otpSentAt: Date.now() - 61_000 }));
    expect(screen.getByRole('button', { name: 'Resend code' })).toHaveProperty('disabled', false);
  });

  it('opens on the e-mail step again after being closed on the code step', () => {
    openSignInDialog();
    const { rerender } = render(<SignInDialog />);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    act(() => openSignInDialog());
    rerender(<SignInDialog />);
    expect(screen.getByLabelText('Email address')).toBeTruthy();
    expect(useAuthStore.getState().otpEmail).toBeNull();
  });

  it('closes after a verified code and confirms the sign-in with the address', async () => {
    useAuthStore.setState({
      verifyOtpCode: async () => {
        useAuthStore.setState({ user: { id: 'u1', email: EMAIL }, session: { access_token: 'a', refresh_token: 'r', user: { id: 'u1', email: EMAIL } } as never, otpEmail: null, otpSentAt: null });
      },
    });
    openSignInDialog();
    render(<SignInDialog />);
    fireEvent.paste(screen.getByLabelText('Digit 1'), { clipboardData: { getData: () => '12345678' } });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Verify' }));
    });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(toast.success).toHaveBeenCalledWith('Signed in as ada@example.com');
  });
});
