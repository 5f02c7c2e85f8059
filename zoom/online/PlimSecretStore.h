#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>

/** Where a remembered sign-in keeps its refresh token between runs: the desktop's secret store
    (the Secret Service, through libsecret) when the build has it and one is running; otherwise the
    token lives in memory for the run only. Nothing here ever writes a secret to a plain file.
    Tests install a fake. Message thread. */
class PlimSecretStore
{
public:
    virtual ~PlimSecretStore() = default;

    /** Keeps the secret for the account, replacing an earlier one; false when it could not be kept. */
    virtual bool store (const juce::String& account, const juce::String& secret) = 0;
    /** The secret kept for the account; empty when there is none. */
    virtual juce::String load (const juce::String& account) = 0;
    /** Forgets the secret of the account. */
    virtual void erase (const juce::String& account) = 0;

    /** The store in use: the desktop's when available, else one in memory. */
    static std::shared_ptr<PlimSecretStore> get();
    /** Replaces the store (tests); none brings back the desktop's. */
    static void set (std::shared_ptr<PlimSecretStore> store);
    /** A store that keeps secrets in memory for the run. */
    static std::shared_ptr<PlimSecretStore> createInMemory();
};

/** The run-only store: secrets in memory, gone when the program ends. */
class PlimMemorySecretStore : public PlimSecretStore
{
public:
    bool store (const juce::String& account, const juce::String& secret) override;
    juce::String load (const juce::String& account) override;
    void erase (const juce::String& account) override;

private:
    juce::CriticalSection lock;
    std::map<juce::String, juce::String> secrets;
};
